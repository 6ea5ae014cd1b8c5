// The dashboard view; it renders nothing until the dashboard itself is built.
import type { Note } from "../stores/types";
import type { ViewId } from "../shell/types";

export interface DashboardProps {
  onNewNote: () => void;
  onOpenNote: (note: Note) => void;
  onNavigate: (view: ViewId) => void;
}

export function Dashboard(_props: DashboardProps) {
  return null;
}
