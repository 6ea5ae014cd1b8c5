// The modal dialog: its panel over a dimmed window, with the focus and backdrop handling
// of use-modal.ts, and its header (icon, heading, the buttons at the right).
import * as React from "react";
import { AnimatePresence, motion, type MotionProps } from "framer-motion";
import type { LucideIcon } from "lucide-react";
import { IconHeading } from "./icon-heading";
import { useModal } from "./use-modal";
import { cn } from "./utils";

type Motion = Pick<MotionProps, "initial" | "animate" | "exit">;

/** The backdrop's motion unless a dialog gives its own: it fades in and out. */
const FADE: Motion = { initial: { opacity: 0 }, animate: { opacity: 1 }, exit: { opacity: 0 } };

/** The panel's motion unless a dialog gives its own: it fades in as it grows and rises. */
const FADE_AND_RISE: Motion = {
  initial: { opacity: 0, scale: 0.95, y: 10 },
  animate: { opacity: 1, scale: 1, y: 0 },
  exit: { opacity: 0, scale: 0.95, y: 10 },
};

export interface ModalProps {
  open: boolean;
  /** A click on the dimmed backdrop: pressed and released there, not in the panel. */
  onBackdropClick: () => void;
  /** The id of the panel's heading, which names the dialog. */
  labelledBy: string;
  /** "alertdialog" for a panel that tells of a failure and waits for an answer. */
  role?: "dialog" | "alertdialog";
  backdropMotion?: Motion;
  panelMotion?: Motion;
  panelClassName?: string;
  children: React.ReactNode;
}

export function Modal({
  open,
  onBackdropClick,
  labelledBy,
  role = "dialog",
  backdropMotion = FADE,
  panelMotion = FADE_AND_RISE,
  panelClassName,
  children,
}: ModalProps) {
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
            role={role}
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
Modal.displayName = "Modal";

export interface DialogHeaderProps extends Omit<React.HTMLAttributes<HTMLDivElement>, "id" | "title"> {
  icon: LucideIcon;
  /** The heading's id, which the panel's `labelledBy` names. */
  id: string;
  title: string;
  /** The buttons at the right. */
  children: React.ReactNode;
}

export const DialogHeader = React.forwardRef<HTMLDivElement, DialogHeaderProps>(
  ({ icon, id, title, className, children, ...props }, ref) => (
    <div
      ref={ref}
      className={cn("flex items-center justify-between border-b border-border/50 px-5 py-4", className)}
      {...props}
    >
      <IconHeading icon={icon} iconClassName="h-5 w-5">
        <h2 id={id} className="text-lg font-semibold">
          {title}
        </h2>
      </IconHeading>
      <div className="flex items-center gap-1">{children}</div>
    </div>
  ),
);
DialogHeader.displayName = "DialogHeader";
