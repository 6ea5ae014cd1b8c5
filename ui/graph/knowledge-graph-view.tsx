// The knowledge graph view; it renders nothing until the graph itself is built.
import type { Note } from "../stores/types";

export interface KnowledgeGraphViewProps {
  onOpenNote: (note: Note) => void;
}

export function KnowledgeGraphView(_props: KnowledgeGraphViewProps) {
  return null;
}
