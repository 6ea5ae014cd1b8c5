// The application frame: the sidebar, one view at a time inside its own error boundary,
// the three dialogs (each inside an error boundary of its own), the toast, the theme
// class, the reload key, and the start-up work (notes and settings read, the 15 s
// re-read, the welcome note).
import { useCallback, useEffect, useState } from "react";
import { Brain } from "lucide-react";
import { SETTINGS_FILE, SETTINGS_KEY, useAppStore } from "../stores/app";
import { useNoteStore } from "../stores/notes";
import { useNoticeStore } from "../stores/notices";
import type { AppSettings, Note } from "../stores/types";
import { Dashboard } from "../notes/dashboard";
import { NotesList } from "../notes/notes-list";
import { SearchBar } from "../notes/search-bar";
import { WritingPad } from "../notes/writing-pad";
import { QuickCapture } from "../notes/quick-capture";
import { NoteEditor } from "../notes/note-editor";
import { KnowledgeGraphView } from "../graph/knowledge-graph-view";
import { FocusMode } from "../focus/focus-mode";
import { SettingsModal } from "../settings/settings-modal";
import { ErrorBoundary } from "./error-boundary";
import { capturedNote, welcomeNote } from "../notes/new-notes";
import { onReloadKey } from "./reload-key";
import { Sidebar } from "./sidebar";
import { LIGHT_QUERY } from "../kit/theme";
import { IconHeading } from "../kit/icon-heading";
import { ToastView, makeToast, type Toast, type ToastType } from "./toast";
import type { CaptureSave, ViewId } from "../platform/types";
import { ViewSwitch } from "./view-switch";

export const NOTE_CAPTURED = "Note captured!";
export const NOTE_CREATED = "Note created!";
export const NOTE_UPDATED = "Note updated!";
export const SAVE_FAILED = "Could not save the note";

const REREAD_MS = 15_000;
const TOAST_MS = 2_500;

/** Reads the saved settings and hands them to the store; every failure is ignored. */
async function loadSettings(): Promise<void> {
  let saved: Partial<AppSettings> | undefined;
  try {
    const { load } = await import("../platform/store");
    const store = await load(SETTINGS_FILE);
    saved = (await store.get<Partial<AppSettings>>(SETTINGS_KEY)) ?? undefined;
  } catch {
    // No service, no file or no key: the defaults stay in force.
  }
  // Also after a failure: the store holds the user's changes back until it hears.
  useAppStore.getState().applySavedSettings(saved);
}

function createWelcomeNote(): Promise<boolean> {
  return useNoteStore.getState().addNote(welcomeNote());
}

export function App() {
  // Every switch counts: the view switch tells views apart by key, and a view left and
  // chosen again while it still fades out must come back afresh, not as the outgoing
  // instance turned round.
  const [shown, setShown] = useState<{ view: ViewId; switches: number }>({ view: "dashboard", switches: 0 });
  const activeView = shown.view;
  const setActiveView = useCallback(
    (view: ViewId) => setShown((s) => (s.view === view ? s : { view, switches: s.switches + 1 })),
    [],
  );
  const [editorOpen, setEditorOpen] = useState(false);
  const [editingNote, setEditingNote] = useState<Note | null>(null);
  const [toast, setToast] = useState<Toast | null>(null);

  const theme = useAppStore((s) => s.settings.theme);
  const setCaptureOpen = useAppStore((s) => s.setCaptureOpen);
  const setSettingsOpen = useAppStore((s) => s.setSettingsOpen);
  const notice = useNoticeStore((s) => s.notice);
  const addNote = useNoteStore((s) => s.addNote);
  const updateNote = useNoteStore((s) => s.updateNote);
  const loadNotes = useNoteStore((s) => s.loadNotes);
  const loaded = useNoteStore((s) => s.loaded);

  const showToast = useCallback((message: string, type: ToastType = "success") => {
    setToast(makeToast(message, type));
  }, []);

  useEffect(() => {
    void loadNotes();
    void loadSettings();
    const interval = setInterval(() => void loadNotes(), REREAD_MS);
    return () => clearInterval(interval);
  }, [loadNotes]);

  // Only a read that succeeded shows the notebook empty: after a failed one the welcome
  // note would be added again on every start.
  useEffect(() => {
    const { notes, readError } = useNoteStore.getState();
    if (loaded && readError === null && notes.length === 0) void createWelcomeNote();
  }, [loaded]);

  // A write nobody waited for could not be stored: told as a failure.
  useEffect(() => {
    if (notice) showToast(notice.message, "error");
  }, [notice, showToast]);

  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(null), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  useEffect(() => {
    const listener = (event: KeyboardEvent) => onReloadKey(event, () => window.location.reload());
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);

  useEffect(() => {
    const root = document.documentElement;
    if (theme === "light") {
      root.classList.add("light");
      return;
    }
    if (theme === "dark") {
      root.classList.remove("light");
      return;
    }
    const query = window.matchMedia(LIGHT_QUERY);
    const follow = () => root.classList.toggle("light", query.matches);
    follow();
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  const handleOpenNote = useCallback((note: Note) => {
    setEditingNote(note);
    setEditorOpen(true);
  }, []);

  const handleNewNote = useCallback(() => {
    setEditingNote(null);
    setEditorOpen(true);
  }, []);

  const closeEditor = useCallback(() => {
    setEditorOpen(false);
    setEditingNote(null);
  }, []);

  // Tells quick capture whether the note was stored, so a failed one is shown again.
  const handleCaptureSave = useCallback<CaptureSave>(
    async (content, analysis, imagePath, title) => {
      const stored = await addNote(capturedNote(content, analysis, imagePath, title, new Date().toISOString()));
      if (stored) showToast(NOTE_CAPTURED);
      else showToast(SAVE_FAILED, "error");
      return stored;
    },
    [addNote, showToast],
  );

  // A failed save keeps the editor open with the user's text, so nothing is lost.
  const handleEditorSave = useCallback(
    async (note: Note) => {
      const stored = editingNote ? await updateNote(note.id, note) : await addNote(note);
      if (!stored) {
        showToast(SAVE_FAILED, "error");
        return;
      }
      showToast(editingNote ? NOTE_UPDATED : NOTE_CREATED);
      closeEditor();
    },
    [editingNote, updateNote, addNote, showToast, closeEditor],
  );

  const renderView = () => {
    switch (activeView) {
      case "notes":
        return <NotesList onSelectNote={handleOpenNote} onCreateNote={handleNewNote} />;
      case "search":
        return (
          <div className="flex h-full flex-col gap-4 overflow-auto p-6">
            <div>
              <IconHeading icon={Brain} iconClassName="h-6 w-6">
                <h1 className="text-2xl font-bold">Search</h1>
              </IconHeading>
              <p className="text-sm text-muted-foreground">Search across your second brain.</p>
            </div>
            <SearchBar onOpenNote={handleOpenNote} />
            <NotesList onSelectNote={handleOpenNote} onCreateNote={handleNewNote} />
          </div>
        );
      case "focus":
        return <FocusMode />;
      case "graph":
        return <KnowledgeGraphView onOpenNote={handleOpenNote} />;
      case "write":
        return <WritingPad />;
      default:
        return <Dashboard onNewNote={handleNewNote} onOpenNote={handleOpenNote} onNavigate={setActiveView} />;
    }
  };

  return (
    <div className="flex h-screen overflow-hidden bg-background text-foreground">
      <Sidebar activeView={activeView} onViewChange={setActiveView} />
      <main className="relative flex-1 overflow-hidden">
        <ViewSwitch viewKey={`${activeView}-${shown.switches}`}>
          <ErrorBoundary key={`${activeView}-boundary`}>{renderView()}</ErrorBoundary>
        </ViewSwitch>
      </main>
      <ErrorBoundary onClose={() => setCaptureOpen(false)}>
        <QuickCapture onSave={handleCaptureSave} />
      </ErrorBoundary>
      <ErrorBoundary onClose={() => setSettingsOpen(false)}>
        <SettingsModal />
      </ErrorBoundary>
      <ErrorBoundary onClose={closeEditor}>
        <NoteEditor note={editingNote} open={editorOpen} onClose={closeEditor} onSave={handleEditorSave} />
      </ErrorBoundary>
      {toast && <ToastView key={toast.id} toast={toast} />}
    </div>
  );
}
