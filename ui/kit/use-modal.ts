// What every modal dialog does besides drawing itself: the keyboard's focus stays inside
// its panel while it is open and goes back where it was when it closes, and its dimmed
// backdrop closes it only on a click that both began and ended on the backdrop (a text
// selection dragged out of the panel and released outside is no such click).
import { useEffect, useRef, useState, type MouseEvent, type PointerEvent, type RefObject } from "react";
import { isTabKey } from "./tab-key";

const TABBABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled])",
  "textarea:not([disabled])",
  "select:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

function tabbables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(TABBABLE)].filter((e) => e.getClientRects().length > 0);
}

/** Moves the focus round within `panel` for a Tab press that would leave it; false when the browser's own move stays inside. */
function wrapFocus(panel: HTMLElement, backwards: boolean): boolean {
  const items = tabbables(panel);
  const active = document.activeElement;
  if (items.length === 0) {
    panel.focus();
    return true;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const outside = !panel.contains(active);
  if (backwards && (outside || active === first || active === panel)) {
    last.focus();
    return true;
  }
  if (!backwards && (outside || active === last)) {
    first.focus();
    return true;
  }
  return false;
}

export interface ModalBehaviour<T extends HTMLElement> {
  /** For the dialog's panel, which should be focusable from code (tabIndex -1). */
  panel: RefObject<T>;
  /** For the dimmed backdrop around the panel. */
  backdrop: {
    onPointerDown: (event: PointerEvent<HTMLElement>) => void;
    onPointerUp: (event: PointerEvent<HTMLElement>) => void;
    onClick: (event: MouseEvent<HTMLElement>) => void;
  };
}

export function useModal<T extends HTMLElement = HTMLDivElement>(
  open: boolean,
  onBackdropClick: () => void,
): ModalBehaviour<T> {
  const panel = useRef<T>(null);
  // Where the last press and release were: a press and a release on two different
  // elements give a click on the element holding both, which is the backdrop.
  const pressedOnBackdrop = useRef(false);
  const releasedOnBackdrop = useRef(false);

  // Where the focus was as the dialog opened, read before the dialog's own fields can
  // take it (React focuses an autoFocus field before any effect runs).
  const [opener, setOpener] = useState<Element | null>(null);
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    setOpener(open ? document.activeElement : null);
  }

  useEffect(() => {
    if (!open) return;
    const held = panel.current;
    if (held && !held.contains(document.activeElement)) held.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTabKey(event) || !panel.current) return;
      if (wrapFocus(panel.current, event.shiftKey)) event.preventDefault();
    };
    document.addEventListener("keydown", onKeyDown, true);
    return () => document.removeEventListener("keydown", onKeyDown, true);
  }, [open]);

  useEffect(() => {
    if (!open || !(opener instanceof HTMLElement)) return;
    return () => {
      if (opener.isConnected) opener.focus();
    };
  }, [open, opener]);

  return {
    panel,
    backdrop: {
      onPointerDown: (event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      },
      onPointerUp: (event) => {
        releasedOnBackdrop.current = event.target === event.currentTarget;
      },
      onClick: (event) => {
        const onBackdrop = pressedOnBackdrop.current && releasedOnBackdrop.current && event.target === event.currentTarget;
        pressedOnBackdrop.current = false;
        releasedOnBackdrop.current = false;
        if (onBackdrop) onBackdropClick();
      },
    },
  };
}
