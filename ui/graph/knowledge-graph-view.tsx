// The view "graph": the knowledge graph inside the canvas library's provider.
import { ReactFlowProvider } from "reactflow";
import { KnowledgeGraph, type KnowledgeGraphProps } from "./knowledge-graph";

export type KnowledgeGraphViewProps = KnowledgeGraphProps;

export function KnowledgeGraphView(props: KnowledgeGraphViewProps) {
  return (
    <ReactFlowProvider>
      <KnowledgeGraph {...props} />
    </ReactFlowProvider>
  );
}
