// The graph drawn from the notes: a node per note and per distinct tag, entity and
// connection label, an edge from each note to each of its tags, entities and connection
// labels, and a link between notes whose connections name another note's title.
import { MarkerType, type EdgeMarker } from "reactflow";
import { truncateText } from "../kit/utils";
import type { Note } from "../stores/types";
import { initialPosition } from "./layout";
import { connectionNodeId, edgeId, EMPTY_NODE_ID, entityNodeId, noteNodeId, tagNodeId } from "./node-id";
import { storedPosition, type GraphPositions } from "./positions";
import type { CanvasEdge, CanvasNode, Graph, GraphNodeType } from "./types";

export const GRAPH_NODE_TYPE = "graphNode";
export const EMPTY_LABEL = "No notes yet";
const UNTITLED = "Untitled";
const LABEL_MAX = 25;

const TAG_STROKE = "var(--graph-edge-tag)";
const ENTITY_STROKE = "var(--graph-edge-entity)";
const NOTE_STROKE = "var(--graph-edge-note)";

// One object per kind, shared by every edge of that kind.
const TAG_STYLE = { stroke: TAG_STROKE, strokeWidth: 1.5 };
const TAG_ARROW: EdgeMarker = { type: MarkerType.ArrowClosed, color: TAG_STROKE };
const ENTITY_STYLE = { stroke: ENTITY_STROKE, strokeWidth: 1.5 };
const ENTITY_ARROW: EdgeMarker = { type: MarkerType.ArrowClosed, color: ENTITY_STROKE };
const CONNECTION_STYLE = { stroke: ENTITY_STROKE, strokeWidth: 1 };
const LINK_STYLE = { stroke: NOTE_STROKE, strokeWidth: 2 };

// The placeholder is the library's white default node: dark text reads on it in every theme.
const EMPTY_STYLE = { opacity: 0.6, color: "#000" };

/** A note's label: its title or "Untitled", cut to 25 UTF-16 units and "...". */
export function noteLabel(title: string): string {
  return truncateText(title || UNTITLED, LABEL_MAX);
}

/** The nodes and edges for `notes` (newest first), placed from `positions` where stored. */
export function deriveGraph(notes: readonly Note[], positions: GraphPositions): Graph {
  const n = notes.length;
  if (n === 0) {
    return {
      nodes: [{ id: EMPTY_NODE_ID, type: "default", data: { label: EMPTY_LABEL }, position: { x: 0, y: 0 }, style: EMPTY_STYLE }],
      edges: [],
    };
  }
  const nodes: CanvasNode[] = [];
  const edges: CanvasEdge[] = [];
  const seen = new Set<string>();
  const edgeIds = new Set<string>();

  const place = (id: string, key: string, count: number) => storedPosition(positions, id) ?? initialPosition(key, count);
  const addEdge = (edge: CanvasEdge) => {
    edges.push(edge);
    edgeIds.add(edge.id);
  };
  // A label node once per identifier (the first spelling names and places it), then the edge.
  const addLabel = (source: string, id: string, text: string, nodeType: GraphNodeType, count: number) => {
    if (!seen.has(id)) {
      seen.add(id);
      nodes.push({ id, type: GRAPH_NODE_TYPE, position: place(id, text, count), data: { label: text, nodeType } });
    }
    return edgeId(source, id);
  };

  for (const note of notes) {
    const source = noteNodeId(note.id);
    nodes.push({
      id: source,
      type: GRAPH_NODE_TYPE,
      position: place(source, note.id, n),
      data: note.image ? { label: noteLabel(note.title), nodeType: "note", image: note.image } : { label: noteLabel(note.title), nodeType: "note" },
    });
    for (const tag of note.tags) {
      const target = tagNodeId(tag);
      const id = addLabel(source, target, tag, "tag", n + 1);
      addEdge({ id, source, target, animated: true, style: TAG_STYLE, markerEnd: TAG_ARROW });
    }
    for (const entity of note.entities) {
      const target = entityNodeId(entity);
      const id = addLabel(source, target, entity, "entity", n + 2);
      addEdge({ id, source, target, animated: false, style: ENTITY_STYLE, markerEnd: ENTITY_ARROW });
    }
    for (const connection of note.connections) {
      const target = connectionNodeId(connection);
      const id = addLabel(source, target, connection, "entity", n + 3);
      addEdge({ id, source, target, animated: true, style: CONNECTION_STYLE, data: { noteId: note.id, connLabel: connection } });
    }
  }

  // When several notes share a title, the oldest (latest in the list) is the one named.
  const byTitle = new Map<string, string>();
  for (const note of notes) byTitle.set(note.title, noteNodeId(note.id));
  for (const note of notes) {
    const source = noteNodeId(note.id);
    for (const connection of note.connections) {
      const target = byTitle.get(connection);
      if (target === undefined || target === source) continue;
      const id = edgeId(source, target);
      if (!edgeIds.has(id)) addEdge({ id, source, target, animated: true, style: LINK_STYLE });
    }
  }
  return { nodes, edges };
}

export interface GraphCounts {
  notes: number;
  tags: number;
  entities: number;
}

/** The header's counts: notes, and distinct tag and entity texts as written. */
export function graphCounts(notes: readonly Note[]): GraphCounts {
  const tags = new Set<string>();
  const entities = new Set<string>();
  for (const note of notes) {
    for (const tag of note.tags) tags.add(tag);
    for (const entity of note.entities) entities.add(entity);
  }
  return { notes: notes.length, tags: tags.size, entities: entities.size };
}
