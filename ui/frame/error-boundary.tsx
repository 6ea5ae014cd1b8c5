// The boundary around each view: a view that throws while rendering is replaced by a
// crash panel with "Retry" (render the view again) and "Reload App".
import * as React from "react";
import { CircleAlert, RefreshCw } from "lucide-react";

interface Props {
  children: React.ReactNode;
}

interface State {
  hasError: boolean;
  error: Error | null;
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

  render() {
    if (!this.state.hasError) return this.props.children;
    return (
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
          <button
            className="inline-flex items-center rounded-lg bg-secondary px-4 py-2 text-sm font-medium text-secondary-foreground"
            onClick={() => window.location.reload()}
          >
            Reload App
          </button>
        </div>
      </div>
    );
  }
}
