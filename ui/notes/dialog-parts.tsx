// The pieces quick capture and the note editor share besides the kit's dialog: the
// error line and the "AI Analyze" button.
import { CircleAlert, Sparkles } from "lucide-react";
import { Button } from "../kit/button";
import { cn } from "../kit/utils";

/** The error line, shown only while there is an error. */
export function ErrorLine({ text }: { text: string }) {
  if (!text) return null;
  return (
    <div
      role="alert"
      className="flex items-center gap-2 rounded-lg border border-destructive/20 bg-destructive/10 px-3 py-2 text-sm text-destructive"
    >
      <CircleAlert className="h-4 w-4 shrink-0" />
      <span>{text}</span>
    </div>
  );
}

export interface AnalyzeButtonProps {
  analysing: boolean;
  /** Blank content cannot be analysed. */
  blank: boolean;
  onClick: () => void;
}

export function AnalyzeButton({ analysing, blank, onClick }: AnalyzeButtonProps) {
  return (
    <Button variant="ghost" size="sm" className="gap-2" disabled={analysing || blank} onClick={onClick}>
      <Sparkles className={cn("h-4 w-4", analysing && "animate-spin")} />
      {analysing ? "Analyzing..." : "AI Analyze"}
    </Button>
  );
}
