// What the graph's canvas nodes and edges carry.
import type { Edge, Node } from "reactflow";

export type GraphNodeType = "note" | "tag" | "entity";

/** The data of every node that `GraphNode` draws; connection labels carry "entity". */
export interface GraphNodeData {
  label: string;
  nodeType: GraphNodeType;
  /** Note nodes only: the note's image path, absent when it has none. */
  image?: string;
}

/** The placeholder of an empty graph is the library's default node with a label. */
export type CanvasNodeData = GraphNodeData | { label: string };

/** Connection edges name the note and the connection text as the note holds it. */
export interface ConnectionEdgeData {
  noteId: string;
  connLabel: string;
}

export type CanvasNode = Node<CanvasNodeData>;
export type CanvasEdge = Edge<ConnectionEdgeData>;

export interface Graph {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
}
