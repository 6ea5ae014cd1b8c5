// The pieces quick capture and the note editor share: the modal frame over a dimmed
// window, the header with its heading, the error line and the "AI Analyze" button.
import type { ReactNode } from "react";
import { AnimatePresence, motion, type MotionProps } from "framer-motion";
import { CircleAlert, Sparkles, type LucideIcon } from "lucide-react";
import { Button } from "../kit/button";
import { useModal } from "../kit/use-modal";
import { cn } from "../kit/utils";

type Motion = Pick<MotionProps, "initial" | "animate" | "exit">;

export interface ModalProps {
  open: boolean;
  /** A click on the dimmed backdrop: pressed and released there, not in the panel. */
  onBackdropClick: () => void;
  /** The id of the panel's heading, which names the dialog. */
  labelledBy: string;
  backdropMotion: Motion;
  panelMotion: Motion;
  panelClassName: string;
  children: ReactNode;
}

export function Modal({ open, onBackdropClick, labelledBy, backdropMotion, panelMotion, panelClassName, children }: ModalProps) {
  const { panel, backdrop } = useModal(open, onBackdropClick);
  return (
    <AnimatePresence>
      {open && (
        <motion.div
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 backdrop-blur-sm"
          {...backdropMotion}
          {...backdrop}
        >
          <motion.div
            ref={panel}
            role="dialog"
            aria-modal="true"
            aria-labelledby={labelledBy}
            tabIndex={-1}
            className={cn("glass-strong mx-4 w-full rounded-2xl outline-none", panelClassName)}
            {...panelMotion}
          >
            {children}
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}

export interface DialogHeaderProps {
  icon: LucideIcon;
  id: string;
  title: string;
  /** The buttons at the right. */
  children: ReactNode;
}

export function DialogHeader({ icon: Icon, id, title, children }: DialogHeaderProps) {
  return (
    <div className="flex items-center justify-between border-b border-border/50 px-5 py-4">
      <div className="flex items-center gap-2">
        <Icon className="h-5 w-5" />
        <h2 id={id} className="text-lg font-semibold">
          {title}
        </h2>
      </div>
      <div className="flex items-center gap-1">{children}</div>
    </div>
  );
}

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
