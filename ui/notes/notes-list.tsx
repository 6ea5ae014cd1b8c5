// The notes list: every note matching the shared search text, as cards in a grid or a
// list, with a search field, a new-note button and a delete button on each card.
import { useEffect, useMemo, useRef, useState } from "react";
import { motion } from "framer-motion";
import { FileText, Grid3x3, List, Plus, Search } from "lucide-react";
import { Button } from "../kit/button";
import { Input } from "../kit/input";
import { cn } from "../kit/utils";
import { useNoteStore } from "../stores/notes";
import type { Note } from "../stores/types";
import { NoteCard } from "./note-card";
import { listMatches } from "./search";
import { shownCount, UnreadNotebook, useReadError } from "./unread-notebook";

export interface NotesListProps {
  onSelectNote: (note: Note) => void;
  onCreateNote: () => void;
}

type ViewMode = "grid" | "list";

// Cards are rendered from the top in steps as the list is scrolled towards its end, so
// a large store opens and filters fast while every note stays reachable in store order.
const STEP = 40;
const AHEAD = "800px";

/** How many of the matches to render: grows by a step while the list's end is near. */
function useRenderedCount(query: string, total: number, area: React.RefObject<HTMLElement>, end: React.RefObject<HTMLElement>) {
  // A new query starts again from the top.
  const [shown, setShown] = useState({ query, count: STEP });
  const count = shown.query === query ? shown.count : STEP;

  useEffect(() => {
    if (count >= total || !end.current) return;
    // A new observer reports at once whether the end is still near after the last step.
    // A slow page can be handed that first report and a later one together: the last is
    // how things stand (the first alone left the list one step short for good).
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries[entries.length - 1].isIntersecting) setShown({ query, count: count + STEP });
      },
      { root: area.current, rootMargin: `${AHEAD} 0px` },
    );
    observer.observe(end.current);
    return () => observer.disconnect();
  }, [query, count, total, area, end]);

  return count;
}

function ModeButton({ mode, current, onPick }: { mode: ViewMode; current: ViewMode; onPick: (mode: ViewMode) => void }) {
  const Icon = mode === "list" ? List : Grid3x3;
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label={mode === "list" ? "List" : "Grid"}
      aria-pressed={mode === current}
      className={cn("h-8 w-8", mode === current && "bg-secondary")}
      onClick={() => onPick(mode)}
    >
      <Icon className="h-4 w-4" />
    </Button>
  );
}

export function NotesList({ onSelectNote, onCreateNote }: NotesListProps) {
  const notes = useNoteStore((s) => s.notes);
  const searchQuery = useNoteStore((s) => s.searchQuery);
  const setSearchQuery = useNoteStore((s) => s.setSearchQuery);
  const removeNote = useNoteStore((s) => s.removeNote);
  const readError = useReadError();
  const [viewMode, setViewMode] = useState<ViewMode>("grid");
  const area = useRef<HTMLDivElement>(null);
  const end = useRef<HTMLDivElement>(null);

  const matches = useMemo(() => listMatches(notes, searchQuery), [notes, searchQuery]);
  const count = useRenderedCount(searchQuery, matches.length, area, end);

  return (
    <div className="flex h-full flex-col gap-4 p-6">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-2xl font-bold">Notes</h1>
          <p className="text-sm text-muted-foreground">{shownCount(notes.length, readError)} total thoughts</p>
        </div>
        <div className="flex items-center gap-2">
          <ModeButton mode="list" current={viewMode} onPick={setViewMode} />
          <ModeButton mode="grid" current={viewMode} onPick={setViewMode} />
          <Button variant="gradient" size="sm" onClick={onCreateNote}>
            <Plus className="mr-1 h-4 w-4" />
            New Note
          </Button>
        </div>
      </div>

      <div className="relative">
        <Search className="pointer-events-none absolute z-10 left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          className="pl-9"
          placeholder="Search notes..."
          value={searchQuery}
          onChange={(event) => setSearchQuery(event.target.value)}
        />
      </div>

      <div ref={area} className="min-h-0 flex-1 overflow-y-auto">
        {readError !== null ? (
          <UnreadNotebook error={readError} className="h-64 justify-center" />
        ) : matches.length === 0 ? (
          <div className="flex h-64 flex-col items-center justify-center gap-3 text-center">
            <FileText className="h-12 w-12 text-muted-foreground/30" />
            <p className="text-sm text-muted-foreground">No notes yet. Start capturing your thoughts!</p>
            <Button variant="outline" size="sm" onClick={onCreateNote}>
              <Plus className="mr-1 h-4 w-4" />
              Create Note
            </Button>
          </div>
        ) : (
          <motion.div initial={{ opacity: 0 }} animate={{ opacity: 1 }}>
            <div className={cn("grid gap-3", viewMode === "grid" ? "grid-cols-1 md:grid-cols-2" : "grid-cols-1")}>
              {matches.slice(0, count).map((note) => (
                <NoteCard key={note.id} note={note} onSelect={onSelectNote} onRemove={removeNote} />
              ))}
            </div>
            <div ref={end} />
          </motion.div>
        )}
      </div>
    </div>
  );
}
