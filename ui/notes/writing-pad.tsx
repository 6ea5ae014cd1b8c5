// The writing pad: a large text area with live counts, Markdown insertion buttons, a
// line-by-line preview, a download as a Markdown file, and saving into one note that
// the first save creates and later saves update, by itself 30 s after the last change
// and whenever the pad closes or the page goes away with text not yet stored.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Bold, Clock, Download, Eye, Hash, Italic, List, RotateCcw, Save, Type, type LucideIcon } from "lucide-react";
import { Button } from "../kit/button";
import { Card, CardContent } from "../kit/card";
import { IconHeading } from "../kit/icon-heading";
import { cn, isBlank, oneAtATime } from "../kit/utils";
import { useNoteStore } from "../stores/notes";
import {
  BOLD,
  EXPORT_FILE,
  EXPORT_TYPE,
  HEADING,
  ITALIC,
  PREVIEW_HEADING,
  countCharacters,
  countWords,
  exportContent,
  insertListMarker,
  newPadNote,
  padFields,
  previewLines,
  wrapSelection,
  type PreviewLine,
} from "./writing";

type SaveStatus = "saved" | "unsaved" | "saving";

const AUTOSAVE_MS = 30_000;
const SAVED_SHOWN_MS = 2_000;

function download(content: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([content], { type: EXPORT_TYPE }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.click();
  URL.revokeObjectURL(url);
}

function PreviewBlock({ line }: { line: PreviewLine }) {
  switch (line.kind) {
    case "h1":
      return <h1 className="mb-2 mt-4 text-2xl font-bold">{line.text}</h1>;
    case "h2":
      return <h2 className="mb-2 mt-3 text-xl font-semibold">{line.text}</h2>;
    case "h3":
      return <h3 className="mb-1 mt-2 text-lg font-semibold">{line.text}</h3>;
    case "item":
      return <li className="ml-4 list-disc">{line.text}</li>;
    case "bold":
      return <p className="font-bold">{line.text}</p>;
    case "break":
      return <br />;
    case "paragraph":
      return <p>{line.text}</p>;
  }
}

function StatusLine({ status }: { status: SaveStatus }) {
  if (status === "saving")
    return (
      <span className="inline-flex items-center gap-1">
        <Clock className="h-3 w-3 animate-spin" />
        Saving...
      </span>
    );
  if (status === "unsaved") return <span className="text-amber-500 light:text-amber-700">Unsaved changes</span>;
  return <span className="text-green-500 light:text-green-700">Autosaved</span>;
}

export function WritingPad() {
  const addNote = useNoteStore((s) => s.addNote);
  const updateNote = useNoteStore((s) => s.updateNote);
  const [text, setText] = useState("");
  const [status, setStatus] = useState<SaveStatus>("saved");
  const [justSaved, setJustSaved] = useState(false);
  const [preview, setPreview] = useState(false);

  // What the asynchronous saves read and write: always the latest, not a render's copy.
  const current = useRef("");
  const lastSaved = useRef("");
  const padNote = useRef<string | null>(null);
  // Counts Clears, so a save that finishes after one does not bring the old note back.
  const clears = useRef(0);
  const autosave = useRef<ReturnType<typeof setTimeout>>();
  const savedShown = useRef<ReturnType<typeof setTimeout>>();
  const area = useRef<HTMLTextAreaElement>(null);
  const reselect = useRef<[number, number] | null>(null);

  useEffect(
    () => () => {
      clearTimeout(autosave.current);
      clearTimeout(savedShown.current);
    },
    [],
  );

  // After a wrapping button, the text area takes the focus with the same text selected.
  useLayoutEffect(() => {
    const range = reselect.current;
    if (!range || !area.current) return;
    reselect.current = null;
    area.current.focus();
    area.current.setSelectionRange(range[0], range[1]);
  }, [text]);

  /** Writes the text as it stands; resolves true once the store holds it. */
  const write = useCallback(async (): Promise<boolean> => {
    const saving = current.current;
    if (isBlank(saving)) return false;
    const clear = clears.current;
    const now = new Date();
    let stored: boolean;
    if (padNote.current) {
      stored = await updateNote(padNote.current, padFields(saving, now));
    } else {
      const note = newPadNote(saving, now);
      stored = await addNote(note);
      // A failed insert leaves no note to update: the next save inserts again.
      if (stored && clear === clears.current) padNote.current = note.id;
    }
    if (clear !== clears.current) return stored;
    if (stored) lastSaved.current = saving;
    setStatus(stored && current.current === saving ? "saved" : "unsaved");
    return stored;
  }, [addNote, updateNote]);

  // Each save waits for the one before it, so a save that starts while the first is
  // still inserting updates that same note instead of inserting a second one.
  const save = useMemo(() => oneAtATime(write), [write]);

  // Nothing typed is lost: what no save has been asked for yet is saved when the pad
  // closes or the page goes away (a reload gives no other sign).
  useEffect(() => {
    const flush = () => {
      const text = current.current;
      if (isBlank(text) || text === lastSaved.current) return;
      clearTimeout(autosave.current);
      void save();
    };
    window.addEventListener("beforeunload", flush);
    window.addEventListener("pagehide", flush);
    return () => {
      window.removeEventListener("beforeunload", flush);
      window.removeEventListener("pagehide", flush);
      flush();
    };
  }, [save]);

  const changeText = (next: string) => {
    setText(next);
    current.current = next;
    clearTimeout(autosave.current);
    if (next === lastSaved.current) return;
    setStatus("unsaved");
    autosave.current = setTimeout(() => {
      if (isBlank(current.current) || current.current === lastSaved.current) return;
      setStatus("saving");
      void save();
    }, AUTOSAVE_MS);
  };

  const onSave = async () => {
    setStatus("saving");
    if (!(await save())) return;
    setJustSaved(true);
    clearTimeout(savedShown.current);
    savedShown.current = setTimeout(() => setJustSaved(false), SAVED_SHOWN_MS);
  };

  const onClear = () => {
    clearTimeout(autosave.current);
    clears.current += 1;
    setText("");
    current.current = "";
    lastSaved.current = "";
    padNote.current = null;
    setStatus("saved");
  };

  const wrap = ({ prefix, suffix }: { prefix: string; suffix: string }) => {
    const field = area.current;
    if (preview || !field) return;
    const edit = wrapSelection(text, field.selectionStart, field.selectionEnd, prefix, suffix);
    reselect.current = [edit.selectionStart, edit.selectionEnd];
    changeText(edit.text);
  };

  const addListMarker = () => {
    const field = area.current;
    if (preview || !field) return;
    changeText(insertListMarker(text, field.selectionStart));
  };

  const blank = isBlank(text);
  const tools: [LucideIcon, string, () => void][] = [
    [Bold, "Bold", () => wrap(BOLD)],
    [Italic, "Italic", () => wrap(ITALIC)],
    [Hash, "Heading", () => wrap(HEADING)],
    [List, "List", addListMarker],
  ];

  return (
    <div className="flex h-full flex-col gap-4 overflow-hidden p-6">
      <div className="flex items-start justify-between gap-4">
        <div>
          <IconHeading icon={Type} iconClassName="h-6 w-6">
            <h1 className="text-2xl font-bold">Writing Pad</h1>
          </IconHeading>
          <p className="mt-1 flex items-center gap-1 text-sm text-muted-foreground">
            {countWords(text)} words · {countCharacters(text)} characters
            <span className="mx-1">·</span>
            <StatusLine status={status} />
          </p>
        </div>
        <div className="flex items-center gap-2">
          <Button variant={preview ? "secondary" : "ghost"} size="sm" onClick={() => setPreview(!preview)}>
            <Eye className="mr-1 h-4 w-4" />
            {preview ? "Edit" : "Preview"}
          </Button>
          <Button variant="outline" size="sm" disabled={blank} onClick={() => download(exportContent(text), EXPORT_FILE)}>
            <Download className="mr-1 h-4 w-4" />
            Export MD
          </Button>
          <Button variant="outline" size="sm" onClick={onClear}>
            <RotateCcw className="mr-1 h-4 w-4" />
            Clear
          </Button>
          <Button variant="gradient" size="sm" disabled={blank} onClick={() => void onSave()}>
            <Save className="mr-1 h-4 w-4" />
            {justSaved ? "Saved!" : "Save"}
          </Button>
        </div>
      </div>

      <div className="flex items-center gap-1">
        {tools.map(([Icon, label, onClick]) => (
          <Button key={label} variant="ghost" size="sm" aria-label={label} onClick={onClick}>
            <Icon className="h-4 w-4" />
          </Button>
        ))}
        <span className="ml-2 text-xs text-muted-foreground">Markdown supported</span>
      </div>

      <div className="min-h-0 flex-1">
        {preview ? (
          <Card className="h-full overflow-y-auto">
            <CardContent className="p-6">
              <h1 className="mb-4 text-3xl font-bold">{PREVIEW_HEADING}</h1>
              {previewLines(text).map((line, i) => (
                <PreviewBlock key={i} line={line} />
              ))}
            </CardContent>
          </Card>
        ) : (
          <textarea
            ref={area}
            className={cn(
              "glass-input h-full w-full resize-none rounded-xl p-5 leading-relaxed",
              "focus:outline-none focus-visible:outline-none",
            )}
            placeholder="Start writing anything... thoughts, ideas, plans, journal entries..."
            value={text}
            onChange={(event) => changeText(event.target.value)}
          />
        )}
      </div>
    </div>
  );
}
