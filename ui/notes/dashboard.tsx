// The dashboard: the figures of the notes and focus sessions, the five most recent
// notes, tiles leading to the graph and the focus view, and the task list. It reads the
// stores and writes nothing itself.
import { useEffect } from "react";
import { ArrowRight, BookOpen, Clock, FileText, Hash, Plus, type LucideIcon } from "lucide-react";
import { Button } from "../kit/button";
import { Card, CardContent, CardHeader, CardTitle } from "../kit/card";
import { formatDate } from "../kit/utils";
import { TodoList } from "../focus/todo-list";
import { useFocusStore } from "../stores/focus";
import { useNoteStore } from "../stores/notes";
import { useTodoStore } from "../stores/todos";
import type { Note } from "../stores/types";
import type { ViewId } from "../platform/types";
import { TagBadges } from "./tag-badges";
import { countConnections, countThisWeek, recentNotes } from "./counts";
import { shownCount, UnreadNotebook, useReadError } from "./unread-notebook";

export interface DashboardProps {
  onNewNote: () => void;
  onOpenNote: (note: Note) => void;
  onNavigate: (view: ViewId) => void;
}

function Stat({ icon: Icon, value, label }: { icon: LucideIcon; value: number | string; label: string }) {
  return (
    <Card className="p-4">
      <Icon className="mb-2 h-4 w-4 text-muted-foreground" />
      <div className="text-2xl font-semibold">{value}</div>
      <div className="text-xs text-muted-foreground">{label}</div>
    </Card>
  );
}

function RecentNoteRow({ note, onOpen }: { note: Note; onOpen: (note: Note) => void }) {
  return (
    <button
      type="button"
      className="flex w-full items-start justify-between gap-3 rounded-lg p-3 text-left transition-colors hover:bg-secondary/50"
      onClick={() => onOpen(note)}
    >
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{note.title}</p>
        <TagBadges tags={note.tags} className="mt-1" />
      </div>
      <span className="shrink-0 text-xs text-muted-foreground">{formatDate(note.created_at)}</span>
    </button>
  );
}

function Tile({ icon: Icon, title, detail, onClick }: { icon: LucideIcon; title: string; detail: string; onClick: () => void }) {
  return (
    <button type="button" className="text-left" onClick={onClick}>
      <Card className="h-full p-4 transition-colors hover:bg-secondary/50">
        <Icon className="mb-2 h-5 w-5" />
        <div className="font-medium">{title}</div>
        <div className="text-xs text-muted-foreground">{detail}</div>
      </Card>
    </button>
  );
}

export function Dashboard({ onNewNote, onOpenNote, onNavigate }: DashboardProps) {
  const notes = useNoteStore((s) => s.notes);
  const currentSession = useFocusStore((s) => s.currentSession);
  const readError = useReadError();

  useEffect(() => {
    const todos = useTodoStore.getState();
    if (!todos.loaded) void todos.loadTodos();
  }, []);

  // While the notebook is unread the list is not the notebook: nothing is counted from it.
  const noteCount = shownCount(notes.length, readError);
  const connections = shownCount(countConnections(notes), readError);
  const thisWeek = shownCount(countThisWeek(notes, Date.now()), readError);
  const recent = recentNotes(notes);

  return (
    <div className="h-full space-y-6 overflow-y-auto p-6">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-2xl font-bold">Dashboard</h1>
          <p className="text-sm text-muted-foreground">
            {noteCount} notes · {connections} connections
          </p>
        </div>
        <Button size="sm" onClick={onNewNote}>
          <Plus className="mr-1 h-4 w-4" />
          New Note
        </Button>
      </div>

      <div className="grid grid-cols-4 gap-4">
        <Stat icon={BookOpen} value={noteCount} label="Notes" />
        <Stat icon={Hash} value={connections} label="Connections" />
        <Stat icon={Clock} value={currentSession} label="Sessions" />
        <Stat icon={Plus} value={thisWeek} label="This Week" />
      </div>

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-5">
        <div className="space-y-6 lg:col-span-3">
          <Card>
            <CardHeader>
              <CardTitle>Recent Notes</CardTitle>
            </CardHeader>
            <CardContent>
              {readError !== null ? (
                <UnreadNotebook error={readError} />
              ) : recent.length > 0 ? (
                <div className="space-y-1">
                  {recent.map((note) => (
                    <RecentNoteRow key={note.id} note={note} onOpen={onOpenNote} />
                  ))}
                  <Button variant="ghost" size="sm" className="mt-2 w-full" onClick={() => onNavigate("notes")}>
                    View all notes
                    <ArrowRight className="ml-1 h-4 w-4" />
                  </Button>
                </div>
              ) : (
                <div className="flex flex-col items-center gap-3 py-8 text-center">
                  <FileText className="h-10 w-10 text-muted-foreground/30" />
                  <p className="text-sm text-muted-foreground">No notes yet</p>
                  <Button variant="outline" size="sm" onClick={onNewNote}>
                    <Plus className="mr-1 h-4 w-4" />
                    Create your first note
                  </Button>
                </div>
              )}
            </CardContent>
          </Card>

          <div className="grid grid-cols-2 gap-4">
            <Tile icon={Hash} title="Knowledge Graph" detail={`${connections} connections`} onClick={() => onNavigate("graph")} />
            <Tile icon={Clock} title="Focus Mode" detail={`${currentSession} sessions`} onClick={() => onNavigate("focus")} />
          </div>
        </div>
        <div className="lg:col-span-2">
          <TodoList />
        </div>
      </div>
    </div>
  );
}
