// The boundary around each view and each dialog: a child that throws while rendering is
// replaced by a crash panel with "Retry" (render it again) and "Reload App". A dialog's
// panel stands over the window where the dialog did, as a modal of its own with "Close"
// as well, so a dialog that crashes never takes the window with it and can be left.
import * as React from "react";
import { CircleAlert, RefreshCw } from "lucide-react";
import { Modal } from "../kit/dialog";

interface Props {
  children: React.ReactNode;
  /** Given for a dialog: closes it. */
  onClose?: () => void;
}

interface State {
  hasError: boolean;
  error: Error | null;
}

const SECONDARY = "inline-flex items-center rounded-lg bg-secondary px-4 py-2 text-sm font-medium text-secondary-foreground";

// An alert dialog is answered by its buttons, so a click on the backdrop leaves it open.
const STAYS_OPEN = () => {};

interface CrashPanelProps {
  error: Error | null;
  onRetry: () => void;
  onClose?: () => void;
}

function CrashPanel({ error, onRetry, onClose }: CrashPanelProps) {
  const headingId = React.useId();
  const panel = (
    <div className="flex h-full min-h-[300px] flex-col items-center justify-center gap-4 bg-background p-8 text-center">
      <CircleAlert className="h-10 w-10 text-destructive" />
      <h2 id={headingId} className="text-lg font-semibold">
        View crashed
      </h2>
      <p className="max-w-md text-sm text-muted-foreground">
        {error?.message || "An unexpected error occurred in this view"}
      </p>
      <div className="flex gap-2">
        <button
          className="inline-flex items-center gap-2 rounded-lg bg-primary px-4 py-2 text-sm font-medium text-primary-foreground"
          onClick={onRetry}
        >
          <RefreshCw className="h-4 w-4" />
          Retry
        </button>
        <button className={SECONDARY} onClick={() => window.location.reload()}>
          Reload App
        </button>
        {onClose && (
          <button className={SECONDARY} onClick={onClose}>
            Close
          </button>
        )}
      </div>
    </div>
  );
  if (!onClose) return panel;
  return (
    <Modal
      open
      onBackdropClick={STAYS_OPEN}
      labelledBy={headingId}
      role="alertdialog"
      panelClassName="max-w-lg overflow-hidden"
    >
      {panel}
    </Modal>
  );
}

export class ErrorBoundary extends React.Component<Props, State> {
  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: Error): State {
    return { hasError: true, error };
  }

  componentDidCatch(error: Error, info: React.ErrorInfo): void {
    console.error("ErrorBoundary:", error, info);
  }

  private retry = () => this.setState({ hasError: false, error: null });

  private close = () => {
    this.props.onClose?.();
    this.retry();
  };

  render() {
    if (!this.state.hasError) return this.props.children;
    return <CrashPanel error={this.state.error} onRetry={this.retry} onClose={this.props.onClose && this.close} />;
  }
}
