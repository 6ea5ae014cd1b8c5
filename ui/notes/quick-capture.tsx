// The quick-capture dialog; it renders nothing until capture itself is built.
import type { CaptureSave } from "../shell/types";

export interface QuickCaptureProps {
  onSave: CaptureSave;
}

export function QuickCapture(_props: QuickCaptureProps) {
  return null;
}
