// The settings dialog: the capture hotkey (shown only), the theme, the model server's
// address and model with a connection test, the focus and break lengths, the two
// exports and the storage and privacy statements. Every change is stored at once; the
// frame keeps the dialog mounted, so the last test result and export message stay.
import { useState, type MouseEvent, type ReactNode } from "react";
import {
  Bot,
  CircleCheck,
  CircleX,
  Database,
  FileDown,
  Keyboard,
  LoaderCircle,
  Monitor,
  Moon,
  Settings,
  Shield,
  Sun,
  Timer,
  X,
  type LucideIcon,
} from "lucide-react";
import { useAppStore } from "../stores/app";
import { useNoteStore } from "../stores/notes";
import type { Theme } from "../stores/types";
import { checkOllama, exportNotes, type ExportFormat } from "../platform/commands";
import { openUrl } from "../platform/opener";
import { Button } from "../kit/button";
import { Card, CardContent } from "../kit/card";
import { Input } from "../kit/input";
import { DialogHeader, Modal } from "../kit/dialog";
import { IconHeading } from "../kit/icon-heading";
import { cn } from "../kit/utils";
import { DEFAULT_BREAK_MINUTES, DEFAULT_FOCUS_MINUTES } from "../focus/countdown";
import { exportedMessage, exportFailedMessage } from "./export-message";
import { readInteger } from "./number-field";

export const OLLAMA_DOWNLOAD = "https://ollama.com/download";
const OPEN_FAILED = "Failed to open link:";

type ConnectionStatus = "unknown" | "connected" | "disconnected";

const EXPORTS: { format: ExportFormat; label: string }[] = [
  { format: "markdown", label: "Export Markdown" },
  { format: "json", label: "Export JSON" },
];

const THEMES: { theme: Theme; label: string; icon: LucideIcon }[] = [
  { theme: "dark", label: "Dark", icon: Moon },
  { theme: "light", label: "Light", icon: Sun },
  { theme: "system", label: "System", icon: Monitor },
];

function Section({ icon, title, children }: { icon: LucideIcon; title: string; children: ReactNode }) {
  return (
    <section className="space-y-2">
      <IconHeading icon={icon} iconClassName="text-primary">
        <h3 className="text-sm font-medium">{title}</h3>
      </IconHeading>
      <Card>
        <CardContent className="space-y-3 p-4">{children}</CardContent>
      </Card>
    </section>
  );
}

function ThemeButtons({ theme, choose }: { theme: Theme; choose: (theme: Theme) => void }) {
  return (
    <div className="grid grid-cols-3 gap-2">
      {THEMES.map(({ theme: value, label, icon: Icon }) => (
        <button
          key={value}
          type="button"
          aria-pressed={theme === value}
          onClick={() => choose(value)}
          className={cn(
            "flex flex-col items-center gap-1 rounded-lg border p-3 text-xs transition-all duration-200",
            theme === value
              ? "border-white/30 bg-white/10 text-white light:border-black/70 light:bg-black/10 light:text-black"
              : "border-white/10 bg-transparent text-white/40 hover:border-white/20 light:border-black/10 light:text-black/60 light:hover:border-black/30",
          )}
        >
          <Icon className="h-4 w-4" />
          {label}
        </button>
      ))}
    </div>
  );
}

function TextSetting({ label, value, onChange }: { label: string; value: string; onChange: (text: string) => void }) {
  return (
    <label className="block space-y-1">
      <span className="text-xs text-muted-foreground">{label}</span>
      <Input className="h-8 text-xs" value={value} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}

function NumberSetting({ label, value, onChange }: { label: string; value: number; onChange: (text: string) => void }) {
  // While the field has the focus it shows what was typed, so a number can be retyped
  // through an empty field or a lone sign; on leaving, it shows the stored value again.
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <label className="flex items-center justify-between">
      <span className="text-sm">{label}</span>
      <Input
        type="number"
        className="h-8 w-20 text-right text-xs"
        value={typed ?? value}
        onChange={(event) => {
          setTyped(event.target.value);
          onChange(event.target.value);
        }}
        onBlur={() => setTyped(null)}
      />
    </label>
  );
}

function ConnectionStatusView({ status }: { status: ConnectionStatus }) {
  if (status === "connected")
    return (
      <span className="flex items-center gap-1 text-xs text-green-400 light:text-green-700">
        <CircleCheck className="h-4 w-4" /> Connected
      </span>
    );
  if (status === "disconnected")
    return (
      <span className="flex items-center gap-1 text-xs text-destructive">
        <CircleX className="h-4 w-4" /> Not found
      </span>
    );
  return null;
}

function openDownloadPage(event: MouseEvent<HTMLAnchorElement>) {
  // The system's browser opens it, not a window of the program's own.
  event.preventDefault();
  openUrl(OLLAMA_DOWNLOAD).catch((error: unknown) => console.error(OPEN_FAILED, error));
}

export function SettingsModal() {
  const settingsOpen = useAppStore((s) => s.settingsOpen);
  const setSettingsOpen = useAppStore((s) => s.setSettingsOpen);
  const settings = useAppStore((s) => s.settings);
  const updateSettings = useAppStore((s) => s.updateSettings);
  const [status, setStatus] = useState<ConnectionStatus>("unknown");
  const [testing, setTesting] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [exportMessage, setExportMessage] = useState("");

  const close = () => setSettingsOpen(false);

  const testConnection = async () => {
    setTesting(true);
    try {
      // The address exactly as stored: an empty one is sent empty.
      const endpoint = useAppStore.getState().settings.ollamaEndpoint;
      setStatus((await checkOllama(endpoint)) ? "connected" : "disconnected");
    } catch {
      setStatus("disconnected");
    }
    setTesting(false);
  };

  const startExport = async (format: ExportFormat) => {
    setExporting(true);
    setExportMessage("");
    try {
      const notesJson = JSON.stringify(useNoteStore.getState().notes);
      setExportMessage(exportedMessage(await exportNotes(format, notesJson)));
    } catch (error) {
      setExportMessage(exportFailedMessage(error));
    }
    setExporting(false);
  };

  return (
    <Modal
      open={settingsOpen}
      onBackdropClick={close}
      labelledBy="settings-heading"
      panelClassName="max-h-[80vh] max-w-lg overflow-hidden"
    >
      <DialogHeader icon={Settings} id="settings-heading" title="Settings" className="p-4">
        <Button variant="ghost" size="icon" aria-label="Close" onClick={close}>
          <X className="h-4 w-4" />
        </Button>
      </DialogHeader>

      <div className="max-h-[60vh] space-y-6 overflow-y-auto p-4">
        <Section icon={Keyboard} title="Hotkeys">
          <div className="flex items-center justify-between">
            <span className="text-sm">Quick Capture</span>
            <kbd className="rounded bg-secondary px-2 py-1 font-mono text-xs">{settings.hotkey}</kbd>
          </div>
        </Section>

        <Section icon={Sun} title="Theme">
          <ThemeButtons theme={settings.theme} choose={(theme) => updateSettings({ theme })} />
        </Section>

        <Section icon={Bot} title="AI (Ollama)">
          <TextSetting
            label="Endpoint"
            value={settings.ollamaEndpoint}
            onChange={(ollamaEndpoint) => updateSettings({ ollamaEndpoint })}
          />
          <TextSetting
            label="Model"
            value={settings.ollamaModel}
            onChange={(ollamaModel) => updateSettings({ ollamaModel })}
          />
          <div className="flex items-center justify-between">
            <Button variant="outline" size="sm" className="gap-2" disabled={testing} onClick={testConnection}>
              {testing ? <LoaderCircle className="h-4 w-4 animate-spin" /> : <Bot className="h-4 w-4" />}
              Test Connection
            </Button>
            <ConnectionStatusView status={status} />
          </div>
        </Section>

        <Section icon={Timer} title="Focus Mode">
          <NumberSetting
            label="Focus Duration"
            value={settings.focusDuration}
            onChange={(text) => updateSettings({ focusDuration: readInteger(text, DEFAULT_FOCUS_MINUTES) })}
          />
          <NumberSetting
            label="Short Break"
            value={settings.shortBreakDuration}
            onChange={(text) => updateSettings({ shortBreakDuration: readInteger(text, DEFAULT_BREAK_MINUTES) })}
          />
        </Section>

        <Section icon={Database} title="Storage">
          <p className="text-xs text-muted-foreground">All data stored locally in SQLite. No cloud sync.</p>
          <div className="flex gap-2">
            {EXPORTS.map(({ format, label }) => (
              <Button
                key={format}
                variant="outline"
                size="sm"
                className="gap-2"
                disabled={exporting}
                onClick={() => void startExport(format)}
              >
                <FileDown className="h-4 w-4" />
                {exporting ? "Exporting..." : label}
              </Button>
            ))}
          </div>
          {exportMessage && <p className="break-all text-sm text-primary/70">{exportMessage}</p>}
        </Section>

        <Section icon={Shield} title="Privacy">
          <p className="text-xs text-muted-foreground">
            All processing is done locally. Your data never leaves your machine. AI features require Ollama
            running locally.
          </p>
          <a
            href={OLLAMA_DOWNLOAD}
            target="_blank"
            rel="noreferrer"
            className="text-xs text-primary hover:underline"
            onClick={openDownloadPage}
          >
            Download Ollama →
          </a>
        </Section>
      </div>
    </Modal>
  );
}
