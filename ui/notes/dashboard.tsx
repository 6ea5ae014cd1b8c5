// The dashboard view; until the dashboard itself is built it holds only the task list.
import { TodoList } from "../focus/todo-list";
import type { Note } from "../stores/types";
import type { ViewId } from "../shell/types";

export interface DashboardProps {
  onNewNote: () => void;
  onOpenNote: (note: Note) => void;
  onNavigate: (view: ViewId) => void;
}

export function Dashboard(_props: DashboardProps) {
  return (
    <div className="p-6">
      <TodoList />
    </div>
  );
}
