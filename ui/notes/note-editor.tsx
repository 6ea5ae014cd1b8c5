// The note editor: a new note or an existing one — title, text and tags, an analysis that
// adds its tags and replaces the summary, and deletion. The frame opens it and stores
// what it hands back.
import { useEffect, useState } from "react";
import { Brain, Save, Tag, Trash2, X } from "lucide-react";
import { Badge } from "../kit/badge";
import { Button } from "../kit/button";
import { DialogHeader, Modal } from "../kit/dialog";
import { Input } from "../kit/input";
import { formatDate, isBlank } from "../kit/utils";
import { useNoteStore } from "../stores/notes";
import type { Note } from "../stores/types";
import { AnalyzeButton, ErrorLine } from "./dialog-parts";
import { editedNote } from "./edited-note";
import { addTag, mergeTags, removeTag } from "./tags";
import { useAnalysis } from "./use-analysis";

export interface NoteEditorProps {
  /** The note being edited, or null for a new note. */
  note: Note | null;
  open: boolean;
  onClose: () => void;
  onSave: (note: Note) => void | Promise<void>;
}

export function NoteEditor({ note, open, onClose, onSave }: NoteEditorProps) {
  const removeNote = useNoteStore((s) => s.removeNote);
  const [title, setTitle] = useState("");
  const [content, setContent] = useState("");
  const [tags, setTags] = useState<string[]>([]);
  const [tagInput, setTagInput] = useState("");
  const [summary, setSummary] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const { analysing, analyse, drop } = useAnalysis(setError);

  // The fields follow the note at every opening and at every change of note; an analysis
  // of what the editor showed before is dropped.
  useEffect(() => {
    drop();
    if (!open) return;
    setTitle(note?.title ?? "");
    setContent(note?.content ?? "");
    setTags(note?.tags ?? []);
    setSummary(note?.summary ?? "");
    setTagInput("");
    setError("");
  }, [open, note, drop]);

  const save = async () => {
    if (isBlank(content)) return;
    setSaving(true);
    try {
      await onSave(editedNote(note, { title, content, tags, summary }, new Date().toISOString()));
    } finally {
      setSaving(false);
    }
  };

  const runAnalysis = () =>
    void analyse(content, (result) => {
      if (result.summary) setSummary(result.summary);
      if (result.tags?.length) setTags((held) => mergeTags(held, result.tags));
    });

  const submitTag = () => {
    setTags((held) => addTag(held, tagInput));
    setTagInput("");
  };

  const remove = async () => {
    if (!note) return;
    await removeNote(note.id);
    onClose();
  };

  const blank = isBlank(content);

  return (
    <Modal
      open={open}
      onBackdropClick={onClose}
      labelledBy="note-editor-heading"
      panelClassName="flex max-h-[85vh] max-w-2xl flex-col"
    >
      <DialogHeader icon={Brain} id="note-editor-heading" title={note ? "Edit Note" : "New Note"}>
        {note && (
          <Button variant="ghost" size="icon" aria-label="Delete" onClick={() => void remove()}>
            <Trash2 className="h-4 w-4 text-destructive" />
          </Button>
        )}
        <Button variant="ghost" size="icon" aria-label="Close" onClick={onClose}>
          <X className="h-4 w-4" />
        </Button>
      </DialogHeader>

      <div className="flex-1 space-y-4 overflow-y-auto p-5 [overflow-wrap:anywhere]">
        <Input
          className="h-12 text-lg font-semibold"
          placeholder="Note title..."
          value={title}
          onChange={(e) => setTitle(e.target.value)}
        />
        <textarea
          className="glass-input min-h-[200px] w-full resize-none rounded-lg p-3 text-sm outline-none"
          placeholder="Start writing your thoughts..."
          value={content}
          onChange={(e) => setContent(e.target.value)}
        />

        {summary && (
          <div className="rounded-lg border border-primary/20 bg-primary/5 p-3">
            <p className="mb-1 text-xs font-medium text-muted-foreground">AI Summary</p>
            <p className="text-sm">{summary}</p>
          </div>
        )}

        <ErrorLine text={error} />

        <div className="space-y-2">
          <div className="flex items-center gap-2 text-sm font-medium">
            <Tag className="h-4 w-4" />
            Tags
          </div>
          {tags.length > 0 && (
            <div role="list" aria-label="Tags" className="flex flex-wrap gap-1.5">
              {tags.map((tag, i) => (
                <Badge
                  key={`${i}-${tag}`}
                  role="listitem"
                  variant="secondary"
                  tabIndex={0}
                  className="cursor-pointer"
                  onClick={() => setTags((held) => removeTag(held, tag))}
                  onKeyDown={(event) => {
                    if (event.key !== "Enter" && event.key !== "Delete") return;
                    event.preventDefault();
                    setTags((held) => removeTag(held, tag));
                  }}
                >
                  {`${tag} ×`}
                </Badge>
              ))}
            </div>
          )}
          <div className="flex gap-2">
            <Input
              className="h-8 text-xs"
              placeholder="Add tag..."
              value={tagInput}
              onChange={(e) => setTagInput(e.target.value)}
              onKeyDown={(e) => {
                if (e.key !== "Enter") return;
                e.preventDefault();
                submitTag();
              }}
            />
            <Button variant="outline" size="sm" className="h-8" onClick={submitTag}>
              Add
            </Button>
          </div>
        </div>
      </div>

      <div className="flex items-center justify-between border-t border-border/50 px-5 py-3">
        <AnalyzeButton analysing={analysing} blank={blank} onClick={runAnalysis} />
        <div className="flex items-center gap-3">
          {note && <span className="text-xs text-muted-foreground">Updated {formatDate(note.updated_at)}</span>}
          <Button variant="gradient" size="sm" className="gap-2" disabled={saving || blank} onClick={() => void save()}>
            <Save className="h-4 w-4" />
            {saving ? "Saving..." : "Save"}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
