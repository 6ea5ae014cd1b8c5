// One note in the notes list: title with a delete button, the content cut to 120
// characters, the first three tags, the date, and the summary when there is one.
import { memo } from "react";
import { motion } from "framer-motion";
import { Trash2 } from "lucide-react";
import { Button } from "../kit/button";
import { Card } from "../kit/card";
import { formatDate, truncateText } from "../kit/utils";
import type { Note } from "../stores/types";
import { shownTitle } from "./search";
import { TagBadges } from "./tag-badges";

const CONTENT_LENGTH = 120;

interface NoteCardProps {
  note: Note;
  onSelect: (note: Note) => void;
  onRemove: (id: string) => void;
}

export const NoteCard = memo(function NoteCard({ note, onSelect, onRemove }: NoteCardProps) {
  return (
    <motion.div layout initial={{ opacity: 0, y: 10 }} animate={{ opacity: 1, y: 0 }} data-note-id={note.id}>
      <Card
        tabIndex={0}
        className="card-hover group h-full cursor-pointer p-4 [overflow-wrap:anywhere]"
        onClick={() => onSelect(note)}
        onKeyDown={(event) => {
          // Keys on the card itself: its Delete button handles its own.
          if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
          event.preventDefault();
          onSelect(note);
        }}
      >
        <div className="flex items-start justify-between gap-2">
          <h3 className="min-w-0 font-medium">{shownTitle(note)}</h3>
          <Button
            variant="ghost"
            size="icon"
            aria-label="Delete"
            className="h-6 w-6 shrink-0 opacity-0 focus-visible:opacity-100 group-hover:opacity-100 group-focus-within:opacity-100"
            onClick={(event) => {
              event.stopPropagation();
              onRemove(note.id);
            }}
          >
            <Trash2 className="h-3.5 w-3.5 text-destructive" />
          </Button>
        </div>
        <p className="mt-1 line-clamp-2 text-sm text-muted-foreground">{truncateText(note.content, CONTENT_LENGTH)}</p>
        <div className="mt-3 flex items-center justify-between gap-2">
          <TagBadges tags={note.tags} />
          <span className="ml-auto shrink-0 text-xs text-muted-foreground">{formatDate(note.created_at)}</span>
        </div>
        {note.summary && <p className="mt-2 line-clamp-1 text-xs italic text-primary/70">{note.summary}</p>}
      </Card>
    </motion.div>
  );
});
