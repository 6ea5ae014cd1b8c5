// The search bar: a large field over the shared search text, with a drop-down of the
// first eight matching notes while it has the focus. Ctrl+K (Cmd+K) focuses it, and a
// row of the drop-down opens its note.
import { useEffect, useMemo, useRef, useState } from "react";
import { AnimatePresence, motion } from "framer-motion";
import { Command, FileText, Search, Sparkles } from "lucide-react";
import { Card, CardContent } from "../kit/card";
import { Input } from "../kit/input";
import { isCommandKey } from "../kit/command-key";
import { useNoteStore } from "../stores/notes";
import type { Note } from "../stores/types";
import { dropdownMatches, shownTitle } from "./search";
import { TagBadges } from "./tag-badges";
import { UnreadNotebook, useReadError } from "./unread-notebook";

export interface SearchBarProps {
  /** Opens a note picked in the drop-down. */
  onOpenNote?: (note: Note) => void;
}

// The drop-down outlives the focus a moment, so a click on one of its rows still lands.
const BLUR_DELAY_MS = 200;
const DROPDOWN_MOTION = { opacity: 0, y: -4, scale: 0.98 };

function ResultRow({ note, onOpen }: { note: Note; onOpen?: (note: Note) => void }) {
  return (
    <button
      type="button"
      className="flex w-full items-start gap-3 rounded-lg p-3 text-left transition-colors hover:bg-secondary/50"
      // Keeps the focus in the field, so the drop-down stays while the row is clicked.
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => onOpen?.(note)}
    >
      <FileText className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{shownTitle(note)}</p>
        <p className="line-clamp-1 text-xs text-muted-foreground">{note.content}</p>
        <TagBadges tags={note.tags} className="mt-1" />
      </div>
    </button>
  );
}

export function SearchBar({ onOpenNote }: SearchBarProps) {
  const notes = useNoteStore((s) => s.notes);
  const searchQuery = useNoteStore((s) => s.searchQuery);
  const setSearchQuery = useNoteStore((s) => s.setSearchQuery);
  const readError = useReadError();
  const [focused, setFocused] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout>>();

  const shown = useMemo(() => dropdownMatches(notes, searchQuery), [notes, searchQuery]);

  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      if (!isCommandKey(event, "k")) return;
      event.preventDefault();
      field.current?.focus();
    };
    window.addEventListener("keydown", listener);
    return () => {
      window.removeEventListener("keydown", listener);
      clearTimeout(blurTimer.current);
    };
  }, []);

  const onFocus = () => {
    clearTimeout(blurTimer.current);
    setFocused(true);
  };
  const onBlur = () => {
    blurTimer.current = setTimeout(() => setFocused(false), BLUR_DELAY_MS);
  };

  return (
    // Raised over what follows it: the scale makes this block a layer of its own, which
    // would hold the drop-down under the content below.
    <motion.div className="relative z-20" animate={{ scale: focused ? 1.02 : 1 }} transition={{ duration: 0.3 }}>
      <div className="relative">
        <Search className="pointer-events-none absolute z-10 left-4 top-1/2 h-5 w-5 -translate-y-1/2 text-muted-foreground" />
        <Input
          ref={field}
          className="h-11 pl-12 pr-16 text-base"
          placeholder="Search your second brain... (Ctrl+K)"
          value={searchQuery}
          onChange={(event) => setSearchQuery(event.target.value)}
          onFocus={onFocus}
          onBlur={onBlur}
        />
        <kbd className="pointer-events-none absolute z-10 right-3 top-1/2 hidden -translate-y-1/2 items-center gap-1 rounded border border-border bg-secondary px-1.5 py-0.5 text-xs text-muted-foreground sm:flex">
          <Command className="h-3 w-3" />K
        </kbd>
      </div>
      <AnimatePresence>
        {focused && searchQuery !== "" && (
          <motion.div
            className="absolute left-0 right-0 top-full z-50 mt-2"
            initial={DROPDOWN_MOTION}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            exit={DROPDOWN_MOTION}
            transition={{ duration: 0.15 }}
          >
            <Card className="glass-strong border-t-0">
              <CardContent className="max-h-80 overflow-y-auto p-2" data-testid="search-results">
                {readError !== null ? (
                  <UnreadNotebook error={readError} className="py-6" />
                ) : shown.length === 0 ? (
                  <div className="flex flex-col items-center gap-2 py-6 text-center">
                    <Sparkles className="h-6 w-6 text-muted-foreground/30" />
                    <p className="text-sm text-muted-foreground">No results found</p>
                  </div>
                ) : (
                  shown.map((note) => <ResultRow key={note.id} note={note} onOpen={onOpenNote} />)
                )}
              </CardContent>
            </Card>
          </motion.div>
        )}
      </AnimatePresence>
    </motion.div>
  );
}
