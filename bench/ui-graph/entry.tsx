// The graph view and a baseline canvas, each mountable on its own page, for timing.
import { createRoot, type Root } from "react-dom/client";
import ReactFlow, { Background, BackgroundVariant, Controls, MiniMap, ReactFlowProvider, useEdgesState, useNodesState, type Edge, type Node } from "reactflow";
import { useNoteStore } from "../../ui/stores/notes";
import type { Note } from "../../ui/stores/types";
import { KnowledgeGraphView } from "../../ui/graph/knowledge-graph-view";
import { DEFAULT_EDGE_OPTIONS, DOT_COLOUR } from "../../ui/graph/knowledge-graph";
import { deriveGraph } from "../../ui/graph/derive";
import { LABEL_MARKER, LABEL_ROW, sharedWrapperStyle } from "../../ui/graph/graph-node";
import { useGraphThemeStyles } from "../../ui/graph/theme-styles";

type Replace = (nodes: Node[], edges: Edge[]) => void;
let replace: Replace = () => {};

// The library alone: the same nodes as its default nodes in the view's node box (its
// translucent fill, border and backdrop blur), the same edges drawn in the same colours
// and animation (the edges name the graph's colour variables), the same canvas furniture
// and edge defaults, and nothing else of ours.
function Baseline({ nodes: first, edges: firstEdges }: { nodes: Node[]; edges: Edge[] }) {
  useGraphThemeStyles();
  const [nodes, setNodes, onNodesChange] = useNodesState(first);
  const [edges, setEdges, onEdgesChange] = useEdgesState(firstEdges);
  replace = (n, e) => {
    setNodes(n);
    setEdges(e);
  };
  return (
    <ReactFlow
      nodes={nodes}
      edges={edges}
      onNodesChange={onNodesChange}
      onEdgesChange={onEdgesChange}
      fitView
      minZoom={0.2}
      maxZoom={2}
      defaultEdgeOptions={DEFAULT_EDGE_OPTIONS}
    >
      <Background variant={BackgroundVariant.Dots} gap={20} size={1} color={DOT_COLOUR} />
      <Controls showInteractive={false} />
      <MiniMap />
    </ReactFlow>
  );
}

let root: Root | null = null;
const container = () => document.getElementById("bench")!;

// The view's box on the library's own node element, which the library places absolutely
// (the box's relative placing is for the view's inner element) and draws 150 px wide (the
// view's boxes take their label's width).
const box = (kind: "note" | "other") => ({ ...sharedWrapperStyle(kind, "dark", false), position: "absolute" as const, width: "auto" });
const BOXES = { note: box("note"), other: box("other") };

/**
 * The derived nodes and edges of `notes` (the store's unless given) as plain data the
 * baseline is handed: each node's label in the view's row with its marker, in the view's
 * box, so that both sides draw boxes of one size.
 */
function baselineGraph(notes: readonly Note[] = useNoteStore.getState().notes) {
  const { nodes, edges } = deriveGraph(notes, {});
  return {
    nodes: nodes.map((n) => {
      const kind = "nodeType" in n.data && n.data.nodeType === "note" ? "note" : "other";
      const label = (
        <div style={LABEL_ROW[kind]}>
          <span style={LABEL_MARKER[kind].style}>{LABEL_MARKER[kind].text}</span>
          {n.data.label}
        </div>
      );
      return { id: n.id, position: { ...n.position }, data: { label }, style: BOXES[kind] };
    }),
    edges: edges.map((e) => ({ ...e })),
  };
}

(window as unknown as { __qvBench: unknown }).__qvBench = {
  useNoteStore,
  baselineGraph,
  mountGraph: () => (root = createRoot(container())).render(<KnowledgeGraphView />),
  mountBaseline: (graph: { nodes: Node[]; edges: Edge[] }) =>
    (root = createRoot(container())).render(
      <ReactFlowProvider>
        <Baseline nodes={graph.nodes} edges={graph.edges} />
      </ReactFlowProvider>,
    ),
  /** The baseline's re-read: a new list of equal objects, as a fresh read gives. */
  replaceBaseline: (graph: { nodes: Node[]; edges: Edge[] }) =>
    replace(
      graph.nodes.map((n) => ({ ...n, position: { ...n.position }, data: { ...n.data } })),
      graph.edges.map((e) => ({ ...e })),
    ),
  unmount: () => root?.unmount(),
};
