// useAppStore: the shared view flags and the user's settings. Every settings change is
// written at once to "settings.json" through the key-value service and the file is
// saved 500 ms after the last change of a run; a change that could not be stored is
// told to the user.
import { create } from "zustand";
import { oneAtATime } from "../kit/utils";
import { failureStreak } from "./notices";
import type { AppSettings } from "./types";

export const SETTINGS_FILE = "settings.json";
export const SETTINGS_KEY = "settings";
const SAVE_DELAY_MS = 500;
const PERSIST_FAILED = "Settings persistence not available:";
export const SETTING_NOT_STORED = "Could not store the setting";

export const DEFAULT_SETTINGS: AppSettings = {
  hotkey: "Ctrl+Shift+C",
  ollamaEndpoint: "http://localhost:11434",
  ollamaModel: "llama3.2",
  theme: "dark",
  autoTag: true,
  autoSummarize: true,
  focusDuration: 25,
  shortBreakDuration: 5,
  longBreakDuration: 15,
  longBreakInterval: 4,
  language: "en",
};

/**
 * The current settings with every key of `change` laid over them: its keys replace,
 * keys it lacks stay, keys the current object lacks are added after the others.
 */
export function mergeSettings(current: AppSettings, change: Partial<AppSettings>): AppSettings {
  return { ...current, ...change };
}

/**
 * The saved settings parted by type: the values whose type is their setting's (or that
 * belong to no setting), and the others, which must not reach the views (an object shown
 * as the hotkey would crash the dialog that could mend it).
 */
export function splitSaved(saved: Record<string, unknown>): {
  fitting: Record<string, unknown>;
  wrongType: Record<string, unknown>;
} {
  const fitting: Record<string, unknown> = {};
  const wrongType: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(saved)) {
    const isSetting = Object.prototype.hasOwnProperty.call(DEFAULT_SETTINGS, key);
    const fits = !isSetting || typeof value === typeof DEFAULT_SETTINGS[key as keyof AppSettings];
    (fits ? fitting : wrongType)[key] = value;
  }
  return { fitting, wrongType };
}

// Saved values of the wrong type: the default is in force, but the file keeps the saved
// value until the user changes that setting. Beside the store, as the timer below.
let keptAsSaved: Record<string, unknown> = {};

// The timer of the one pending save of the file, for the whole page. Beside the store,
// not in it: no view shows it, and setting it must notify no subscriber.
let pendingSaveTimer: ReturnType<typeof setTimeout> | null = null;

// Until the saved settings have been read, changes stay in memory: written earlier, they
// would put defaults over saved values the user never touched, and the saved values
// would then be laid over the user's newer ones. The keys changed meanwhile; null once
// read. Beside the store for the same reason as the timer: only the two actions use it.
let keysChangedBeforeRead: Set<string> | null = new Set();

// Only the saved file keeps a change past the program's end: a set alone is no success.
const notStored = failureStreak(SETTING_NOT_STORED);
const untold = () => {};

/**
 * Writes `settings`; a failure is told when `userChange` (the start-up write-back of what
 * was read loses nothing the user did, and is not worth a word).
 */
async function writeSettings(settings: Record<string, unknown>, userChange: boolean): Promise<void> {
  const failed = userChange ? notStored.failed : untold;
  try {
    const { load } = await import("../platform/store");
    const store = await load(SETTINGS_FILE);
    await store.set(SETTINGS_KEY, settings);
    if (pendingSaveTimer !== null) clearTimeout(pendingSaveTimer);
    pendingSaveTimer = setTimeout(() => {
      pendingSaveTimer = null;
      store.save().then(notStored.succeeded, failed);
    }, SAVE_DELAY_MS);
  } catch (error) {
    console.log(PERSIST_FAILED, error);
    failed(error);
  }
}

/**
 * Stores the whole settings object after the writes before it; never rejects, and nobody
 * waits for it. One write at a time, in the order of the changes: the service may answer
 * two opens out of order, and an older object set after a newer one would undo the
 * user's last edit.
 */
const persistSettings = oneAtATime(writeSettings);

/** What quick capture held when its note could not be stored, kept to be shown again. */
export interface CaptureDraft {
  content: string;
  title: string;
  imagePath: string;
  summary: string;
  tags: string[];
}

interface AppState {
  sidebarOpen: boolean;
  captureOpen: boolean;
  captureDraft: CaptureDraft | null;
  settingsOpen: boolean;
  settings: AppSettings;
  setSidebarOpen: (open: boolean) => void;
  toggleSidebar: () => void;
  setCaptureOpen: (open: boolean) => void;
  /** Opens quick capture again holding `draft`, a capture whose note was not stored. */
  restoreCapture: (draft: CaptureDraft) => void;
  /** Hands the held draft to quick capture and forgets it. */
  takeCaptureDraft: () => CaptureDraft | null;
  setSettingsOpen: (open: boolean) => void;
  updateSettings: (change: Partial<AppSettings>) => void;
  /**
   * Takes the settings read from the file at start-up, or undefined when there are none:
   * lays them over the current ones, except the keys changed before they arrived and the
   * values of the wrong type (their defaults stay in force), and stores the result with
   * those values as they were saved (nothing when there is nothing saved and nothing
   * changed).
   */
  applySavedSettings: (saved: Partial<AppSettings> | undefined) => void;
}

export const useAppStore = create<AppState>((set, get) => ({
  sidebarOpen: true,
  captureOpen: false,
  captureDraft: null,
  settingsOpen: false,
  settings: DEFAULT_SETTINGS,
  setSidebarOpen: (open) => set({ sidebarOpen: open }),
  toggleSidebar: () => set((s) => ({ sidebarOpen: !s.sidebarOpen })),
  setCaptureOpen: (open) => set({ captureOpen: open }),
  restoreCapture: (draft) => set({ captureDraft: draft, captureOpen: true }),
  takeCaptureDraft: () => {
    const draft = get().captureDraft;
    set({ captureDraft: null });
    return draft;
  },
  setSettingsOpen: (open) => set({ settingsOpen: open }),
  updateSettings: (change) => {
    const settings = mergeSettings(get().settings, change);
    set({ settings });
    for (const key of Object.keys(change)) delete keptAsSaved[key];
    if (keysChangedBeforeRead) {
      for (const key of Object.keys(change)) keysChangedBeforeRead.add(key);
      return;
    }
    void persistSettings({ ...settings, ...keptAsSaved }, true);
  },
  applySavedSettings: (saved) => {
    const changed = keysChangedBeforeRead ?? new Set<string>();
    keysChangedBeforeRead = null;
    if (saved === undefined && changed.size === 0) return;
    const untouched = Object.fromEntries(Object.entries(saved ?? {}).filter(([key]) => !changed.has(key)));
    const { fitting, wrongType } = splitSaved(untouched);
    keptAsSaved = wrongType;
    const settings = mergeSettings(get().settings, fitting as Partial<AppSettings>);
    set({ settings });
    void persistSettings({ ...settings, ...keptAsSaved }, changed.size > 0);
  },
}));
