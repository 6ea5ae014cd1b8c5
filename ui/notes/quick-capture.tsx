// Quick capture: the dialog for putting down one thought quickly — typed, as a voice
// recording (only its size is kept) or as an image file — analysed on request and handed
// to the frame as a new note. Mounted once; every way of closing it starts it afresh.
import { useEffect, useRef, useState } from "react";
import { Camera, LoaderCircle, Mic, Send, Sparkles, Square, Type, X } from "lucide-react";
import { Badge } from "../kit/badge";
import { Button } from "../kit/button";
import { DialogHeader, Modal } from "../kit/dialog";
import { Input } from "../kit/input";
import { isBlank } from "../kit/utils";
import type { OpenDialogOptions } from "../platform/dialog";
import type { CaptureSave } from "../platform/types";
import { useAppStore, type CaptureDraft } from "../stores/app";
import { AnalyzeButton, ErrorLine } from "./dialog-parts";
import {
  captureAnalysis,
  imageContent,
  imagePickError,
  imageTitle,
  voiceRecordingContent,
  voiceRecordingTitle,
} from "./capture";
import { useAnalysis } from "./use-analysis";
import { startRecording, type Recording } from "./voice-recorder";

export const MICROPHONE_DENIED = "Microphone access denied. Check permissions.";

export const IMAGE_DIALOG: OpenDialogOptions = {
  multiple: false,
  filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg", "gif", "bmp"] }],
};

type Mode = "text" | "voice";

export interface QuickCaptureProps {
  onSave: CaptureSave;
}

export function QuickCapture({ onSave }: QuickCaptureProps) {
  const open = useAppStore((s) => s.captureOpen);
  const draft = useAppStore((s) => s.captureDraft);
  const setCaptureOpen = useAppStore((s) => s.setCaptureOpen);

  const [content, setContent] = useState("");
  const [title, setTitle] = useState("");
  const [tags, setTags] = useState<string[]>([]);
  const [summary, setSummary] = useState("");
  const [error, setError] = useState("");
  const [mode, setMode] = useState<Mode>("text");
  const [recording, setRecording] = useState(false);
  const [imagePath, setImagePath] = useState("");
  const { analysing, analyse, drop } = useAnalysis(setError);

  const recorder = useRef<Recording | null>(null);
  const startingRecorder = useRef(false);
  // Bumped at every reset: a microphone or a file pick that answers later belongs to a
  // capture that is gone.
  const session = useRef(0);

  useEffect(() => () => recorder.current?.discard(), []);

  // A capture whose note could not be stored comes back, unless a new one is under way.
  useEffect(() => {
    if (!open || !draft || !isBlank(content)) return;
    const held = useAppStore.getState().takeCaptureDraft();
    if (!held) return;
    setContent(held.content);
    setTitle(held.title);
    setImagePath(held.imagePath);
    setSummary(held.summary);
    setTags(held.tags);
  }, [open, draft, content]);

  const reset = () => {
    session.current++;
    recorder.current?.discard();
    recorder.current = null;
    setContent("");
    setTitle("");
    setSummary("");
    setError("");
    setImagePath("");
    setTags([]);
    setMode("text");
    setRecording(false);
    drop();
  };

  const close = () => {
    reset();
    setCaptureOpen(false);
  };

  const save = async () => {
    if (isBlank(content)) return;
    const held: CaptureDraft = { content, title, imagePath, summary, tags };
    const stored = onSave(content, captureAnalysis(summary, tags), imagePath || null, title || null);
    close();
    if (!(await stored)) useAppStore.getState().restoreCapture(held);
  };

  const runAnalysis = () =>
    void analyse(content, (result) => {
      if (result.summary) setSummary(result.summary);
      if (result.tags?.length) setTags(result.tags);
    });

  const startVoice = async () => {
    if (recorder.current || startingRecorder.current) return;
    const mine = session.current;
    startingRecorder.current = true;
    try {
      const started = await startRecording((bytes) => {
        recorder.current = null;
        setContent(voiceRecordingContent(bytes));
        setTitle(voiceRecordingTitle(new Date()));
        setRecording(false);
        setMode("text");
      });
      if (session.current !== mine) {
        started.discard();
        return;
      }
      recorder.current = started;
      setRecording(true);
    } catch {
      if (session.current === mine) setError(MICROPHONE_DENIED);
    } finally {
      startingRecorder.current = false;
    }
  };

  const pickImage = async () => {
    const mine = session.current;
    let path: string | string[] | null;
    try {
      const dialog = await import("../platform/dialog");
      path = await dialog.open(IMAGE_DIALOG);
    } catch (reason) {
      if (session.current === mine) setError(imagePickError(reason));
      return;
    }
    if (typeof path !== "string" || session.current !== mine) return;
    setContent(imageContent(path));
    setTitle(imageTitle(new Date()));
    setImagePath(path);
  };

  const blank = isBlank(content);

  return (
    <Modal
      open={open}
      onBackdropClick={close}
      labelledBy="quick-capture-heading"
      backdropMotion={{ initial: { opacity: 0, scale: 0.95 }, animate: { opacity: 1, scale: 1 }, exit: { opacity: 0, scale: 0.95 } }}
      panelMotion={{ initial: { y: 20 }, animate: { y: 0 }, exit: { y: 20 } }}
      panelClassName="max-w-lg"
    >
      <DialogHeader icon={Sparkles} id="quick-capture-heading" title="Quick Capture">
        <Button variant="ghost" size="icon" aria-label="Close" onClick={close}>
          <X className="h-4 w-4" />
        </Button>
      </DialogHeader>

      <div className="space-y-3 p-5">
        <Input placeholder="Title (optional)" value={title} onChange={(e) => setTitle(e.target.value)} />

        <div className="flex gap-2">
          <Button variant={mode === "text" ? "secondary" : "ghost"} size="sm" className="gap-2" onClick={() => setMode("text")}>
            <Type className="h-4 w-4" />
            Text
          </Button>
          <Button variant={mode === "voice" ? "secondary" : "ghost"} size="sm" className="gap-2" onClick={() => setMode("voice")}>
            <Mic className="h-4 w-4" />
            Voice
          </Button>
          <Button variant="ghost" size="sm" className="gap-2" onClick={() => void pickImage()}>
            <Camera className="h-4 w-4" />
            Screenshot
          </Button>
        </div>

        <div className="glass-input h-32 rounded-lg">
          {mode === "text" ? (
            <textarea
              autoFocus
              className="h-full w-full resize-none bg-transparent p-3 text-sm outline-none"
              placeholder="What's on your mind?"
              value={content}
              onChange={(e) => setContent(e.target.value)}
            />
          ) : recording ? (
            <div className="flex h-full flex-col items-center justify-center gap-3">
              <div className="flex items-center gap-3">
                <button type="button" aria-label="Stop recording" onClick={() => recorder.current?.stop()}>
                  <Square className="h-8 w-8 animate-pulse text-destructive" />
                </button>
                <LoaderCircle className="h-5 w-5 animate-spin text-muted-foreground" />
              </div>
              <p className="text-sm text-muted-foreground">Recording... click ■ to stop</p>
            </div>
          ) : (
            <button
              type="button"
              className="group flex h-full w-full flex-col items-center justify-center gap-3"
              onClick={() => void startVoice()}
            >
              <Mic className="h-8 w-8 transition-transform group-hover:scale-110" />
              <span className="text-sm text-muted-foreground">Click to start recording</span>
            </button>
          )}
        </div>

        <ErrorLine text={error} />

        {tags.length > 0 && (
          <div role="list" aria-label="Tags" className="flex flex-wrap gap-1.5">
            {tags.map((tag, i) => (
              <Badge key={`${i}-${tag}`} role="listitem" variant="accent">
                {tag}
              </Badge>
            ))}
          </div>
        )}

        {summary && <p className="text-xs italic text-primary/70">{summary}</p>}
      </div>

      <div className="flex items-center justify-between border-t border-border/50 px-5 py-3">
        <AnalyzeButton analysing={analysing} blank={blank} onClick={runAnalysis} />
        <div className="flex gap-2">
          <Button variant="ghost" size="sm" onClick={close}>
            Cancel
          </Button>
          <Button variant="gradient" size="sm" className="gap-2" disabled={blank} onClick={() => void save()}>
            <Send className="h-4 w-4" />
            Save
          </Button>
        </div>
      </div>
    </Modal>
  );
}
