// The boundary around each view and each dialog: a child that throws while rendering is
// replaced by a crash panel with "Retry" (render it again) and "Reload App". A dialog's
// panel stands over the window where the dialog did, with "Close" as well, so a dialog
// that crashes never takes the window with it and can be left.
import * as React from "react";
import { CircleAlert, RefreshCw } from "lucide-react";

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
    const { onClose } = this.props;
    const panel = (
      <div className="flex h-full min-h-[300px] flex-col items-center justify-center gap-4 bg-background p-8 text-center">
        <CircleAlert className="h-10 w-10 text-destructive" />
        <h2 className="text-lg font-semibold">View crashed</h2>
        <p className="max-w-md text-sm text-muted-foreground">
          {this.state.error?.message || "An unexpected error occurred in this view"}
        </p>
        <div className="flex gap-2">
          <button
            className="inline-flex items-center gap-2 rounded-lg bg-primary px-4 py-2 text-sm font-medium text-primary-foreground"
            onClick={this.retry}
          >
            <RefreshCw className="h-4 w-4" />
            Retry
          </button>
          <button className={SECONDARY} onClick={() => window.location.reload()}>
            Reload App
          </button>
          {onClose && (
            <button className={SECONDARY} onClick={this.close}>
              Close
            </button>
          )}
        </div>
      </div>
    );
    if (!onClose) return panel;
    return (
      <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 backdrop-blur-sm">
        <div role="alertdialog" aria-modal="true" className="mx-4 w-full max-w-lg overflow-hidden rounded-2xl border border-border">
          {panel}
        </div>
      </div>
    );
  }
}
