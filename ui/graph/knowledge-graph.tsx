// KnowledgeGraph: every note, tag, entity and connection label on one canvas. The
// nodes and edges are derived anew from the notes and the stored positions whenever
// either changes; the view writes only through the notes store and the positions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import ReactFlow, {
  Background,
  BackgroundVariant,
  ConnectionMode,
  Controls,
  MarkerType,
  MiniMap,
  useReactFlow,
  type Connection,
  type DefaultEdgeOptions,
  type Edge,
  type Node,
  type NodeMouseHandler,
} from "reactflow";
import { Card, CardContent } from "../kit/card";
import { UnreadNotebook, useReadError } from "../notes/unread-notebook";
import { useAppStore } from "../stores/app";
import { useNoteStore } from "../stores/notes";
import type { Note } from "../stores/types";
import { useCanvasEdges, useCanvasNodes } from "./canvas-state";
import { linkWrites } from "./connect";
import { deriveGraph, graphCounts, type GraphCounts } from "./derive";
import { ScreenDragThreshold } from "./drag-threshold";
import { NODE_TYPES } from "./graph-node";
import { GraphHeader } from "./header";
import { keepShown } from "./keep-shown";
import { noteIdOf } from "./node-id";
import { SidePanel } from "./side-panel";
import { useGraphThemeStyles } from "./theme-styles";
import type { CanvasEdge, Graph } from "./types";
import { useGraphPositions } from "./use-graph-positions";

export interface KnowledgeGraphProps {
  onOpenNote?: (note: Note) => void;
}

const UPDATE_FAILED = "Graph update failed:";
const EDGE_COLOUR = "var(--graph-edge, rgba(255,255,255,0.3))";
export const DEFAULT_EDGE_OPTIONS: DefaultEdgeOptions = {
  style: { stroke: EDGE_COLOUR, strokeWidth: 2 },
  markerEnd: { type: MarkerType.ArrowClosed, color: EDGE_COLOUR },
};
export const DOT_COLOUR = "var(--graph-bg-dot, rgba(255,255,255,0.05))";
const MASK_COLOUR = "var(--graph-mask, rgba(0,0,0,0.6))";
const PANEL_CLASS = "glass rounded-lg border-border";
const EMPTY_GRAPH: Graph = { nodes: [], edges: [] };
const NO_COUNTS: GraphCounts = { notes: 0, tags: 0, entities: 0 };

function minimapColour(node: Node): string {
  if (node.id.startsWith("note-")) return "var(--graph-node-clr, #ffffff)";
  if (node.id.startsWith("tag-")) return "var(--graph-tag-clr, #999999)";
  return "var(--graph-ent-clr, #666666)";
}

interface Derived {
  graph: Graph;
  counts: GraphCounts;
}

function derive(notes: readonly Note[], positions: Parameters<typeof deriveGraph>[1]): Derived | null {
  try {
    return { graph: deriveGraph(notes, positions), counts: graphCounts(notes) };
  } catch (error) {
    console.error(UPDATE_FAILED, error);
    return null;
  }
}

const findNote = (nodeId: string | null) => {
  const id = nodeId === null ? null : noteIdOf(nodeId);
  return id === null ? undefined : useNoteStore.getState().notes.find((note) => note.id === id);
};

export function KnowledgeGraph({ onOpenNote }: KnowledgeGraphProps) {
  useGraphThemeStyles();
  const notes = useNoteStore((s) => s.notes);
  const updateNote = useNoteStore((s) => s.updateNote);
  const readError = useReadError();
  const setCaptureOpen = useAppStore((s) => s.setCaptureOpen);
  const { positions, loaded, moved } = useGraphPositions();
  const { getNode, getEdges } = useReactFlow();

  const derived = useMemo(() => derive(notes, positions), [notes, positions]);
  // The last derivation that succeeded: what the counts show, and the canvas's first drawing.
  const shown = useRef<Derived | null>(null);
  if (derived) shown.current = derived;
  const first = shown.current?.graph ?? EMPTY_GRAPH;

  const [nodes, setNodes, onNodesChange] = useCanvasNodes(first.nodes);
  const [edges, setEdges, onEdgesChange] = useCanvasEdges(first.edges);
  // What the canvas shows now, as the next derivation is compared with it.
  const onCanvas = useRef<Graph>(first);
  onCanvas.current = { nodes, edges };

  // Before the stored positions have arrived the canvas keeps its first derivation.
  useEffect(() => {
    if (!loaded || !derived) return;
    try {
      const graph = keepShown(onCanvas.current, derived.graph);
      setNodes(graph.nodes);
      setEdges(graph.edges);
    } catch (error) {
      console.error(UPDATE_FAILED, error);
    }
  }, [derived, loaded, setNodes, setEdges]);

  const [connectMode, setConnectMode] = useState(false);
  const [selectedNode, setSelectedNode] = useState<string | null>(null);
  const [selectedEdge, setSelectedEdge] = useState<string | null>(null);
  const [panelOpen, setPanelOpen] = useState(false);
  const [panelNote, setPanelNote] = useState<Note | null>(null);

  const onConnect = useCallback(
    async (connection: Connection) => {
      if (!connectMode || !connection.source || !connection.target) return;
      const source = getNode(connection.source);
      const target = getNode(connection.target);
      if (!source?.data.label || !target?.data.label) return;
      const writes = linkWrites(
        { id: source.id, label: source.data.label },
        { id: target.id, label: target.data.label },
        useNoteStore.getState().notes,
      );
      await Promise.all(writes.map((w) => updateNote(w.noteId, { connections: w.connections })));
      setConnectMode(false);
    },
    [connectMode, getNode, updateNote],
  );

  const onNodeClick: NodeMouseHandler = useCallback((_event, node) => {
    setSelectedNode(node.id);
    setSelectedEdge(null);
    const note = findNote(node.id);
    if (note) {
      setPanelNote(note);
      setPanelOpen(true);
    }
  }, []);

  const onNodeDoubleClick: NodeMouseHandler = useCallback(
    (_event, node) => {
      const note = findNote(node.id);
      if (note && onOpenNote) onOpenNote(note);
    },
    [onOpenNote],
  );

  const onEdgeClick = useCallback((_event: unknown, edge: Edge) => {
    setSelectedEdge(edge.id);
    setSelectedNode(null);
  }, []);

  const onPaneClick = useCallback(() => {
    setSelectedNode(null);
    setSelectedEdge(null);
    setPanelOpen(false);
  }, []);

  const onNodeDragStop: NodeMouseHandler = useCallback(
    (_event, node) => moved(node.id, node.position),
    [moved],
  );

  const removeEdge = useCallback(async () => {
    const edge = (getEdges() as CanvasEdge[]).find((e) => e.id === selectedEdge);
    if (!edge) return;
    const note = edge.data && useNoteStore.getState().notes.find((n) => n.id === edge.data!.noteId);
    if (note) {
      const label = edge.data!.connLabel;
      await updateNote(note.id, { connections: note.connections.filter((c) => c !== label) });
    }
    setSelectedEdge(null);
  }, [getEdges, selectedEdge, updateNote]);

  const deleteNode = useCallback(async () => {
    const noteId = selectedNode === null ? null : noteIdOf(selectedNode);
    if (noteId !== null) await useNoteStore.getState().removeNote(noteId);
    setSelectedNode(null);
    setPanelOpen(false);
  }, [selectedNode]);

  const toggleConnect = useCallback(() => setConnectMode((on) => !on), []);
  const addNote = useCallback(() => setCaptureOpen(true), [setCaptureOpen]);
  const closePanel = useCallback(() => setPanelOpen(false), []);

  return (
    <div className="flex h-full flex-col space-y-6 p-6">
      <GraphHeader
        counts={shown.current?.counts ?? NO_COUNTS}
        readError={readError}
        connectMode={connectMode}
        nodeSelected={selectedNode !== null}
        edgeSelected={selectedEdge !== null}
        onToggleConnect={toggleConnect}
        onAddNote={addNote}
        onDelete={deleteNode}
        onRemove={removeEdge}
      />
      <div className="flex min-h-0 flex-1 gap-4 overflow-hidden">
        <Card className="flex-[3]">
          <CardContent className="h-full p-0">
            {readError !== null ? (
              <UnreadNotebook error={readError} className="h-full justify-center p-6" />
            ) : (
              <ReactFlow
                nodes={nodes}
                edges={edges}
                onNodesChange={onNodesChange}
                onEdgesChange={onEdgesChange}
                onConnect={onConnect}
                onNodeClick={onNodeClick}
                onNodeDoubleClick={onNodeDoubleClick}
                onNodeDragStop={onNodeDragStop}
                onEdgeClick={onEdgeClick}
                onPaneClick={onPaneClick}
                nodeTypes={NODE_TYPES}
                fitView
                attributionPosition="bottom-left"
                minZoom={0.2}
                maxZoom={2}
                connectionMode={connectMode ? ConnectionMode.Loose : ConnectionMode.Strict}
                deleteKeyCode="Delete"
                edgesUpdatable={false}
                selectNodesOnDrag={false}
                defaultEdgeOptions={DEFAULT_EDGE_OPTIONS}
              >
                <ScreenDragThreshold />
                <Background variant={BackgroundVariant.Dots} gap={20} size={1} color={DOT_COLOUR} />
                <Controls showInteractive={false} className={PANEL_CLASS} />
                <MiniMap nodeColor={minimapColour} maskColor={MASK_COLOUR} className={PANEL_CLASS} />
              </ReactFlow>
            )}
          </CardContent>
        </Card>
        {panelOpen && panelNote && <SidePanel note={panelNote} onClose={closePanel} />}
      </div>
    </div>
  );
}
