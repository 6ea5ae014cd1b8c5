// The side panel: the details of the note clicked last, as they were at the click.
import { memo } from "react";
import { FileText, X } from "lucide-react";
import { Badge } from "../kit/badge";
import { Button } from "../kit/button";
import { Card, CardContent } from "../kit/card";
import type { Note } from "../stores/types";
import { useNoteImage } from "./note-image";

interface SidePanelProps {
  note: Note;
  onClose: () => void;
}

function NoteImage({ path, title }: { path: string; title: string }) {
  const image = useNoteImage(path);
  if (image.failed || !image.src) return null;
  return (
    <img
      src={image.src}
      alt={title}
      className="h-32 w-full rounded-lg object-cover"
      onLoad={image.onLoad}
      onError={image.onError}
    />
  );
}

function SidePanelView({ note, onClose }: SidePanelProps) {
  return (
    <Card className="min-w-0 max-w-sm flex-1">
      <CardContent className="h-full space-y-3 overflow-y-auto p-4 [overflow-wrap:anywhere]">
        <div className="flex items-center justify-between">
          <FileText className="h-4 w-4 text-primary" />
          <Button variant="ghost" size="icon" className="h-6 w-6" onClick={onClose}>
            <X className="h-3 w-3" />
          </Button>
        </div>
        {note.image && <NoteImage key={note.image} path={note.image} title={note.title} />}
        <h3 className="text-sm font-semibold">{note.title}</h3>
        <p className="line-clamp-6 whitespace-pre-wrap text-xs leading-relaxed text-muted-foreground">{note.content}</p>
        {note.tags.length > 0 && (
          <div className="flex flex-wrap gap-1">
            {note.tags.map((tag, i) => (
              <Badge key={`${i}-${tag}`} variant="secondary" className="text-[10px]">
                {tag}
              </Badge>
            ))}
          </div>
        )}
        {note.summary && <p className="text-[10px] italic text-primary/70">{note.summary}</p>}
        <p className="text-[10px] text-muted-foreground">{new Date(note.created_at).toLocaleDateString()}</p>
      </CardContent>
    </Card>
  );
}

export const SidePanel = memo(SidePanelView);
