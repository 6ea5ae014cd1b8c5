// Uncaught errors and rejected promises are logged and go no further.

export const GLOBAL_ERROR = "Global error:";
export const UNHANDLED_REJECTION = "Unhandled rejection:";

/** Registers the two handlers on `target`; called once, before the first render. */
export function installGlobalHandlers(target: Window): void {
  target.addEventListener("error", (event: ErrorEvent) => {
    console.error(GLOBAL_ERROR, event.error ?? event.message);
    event.preventDefault();
  });
  target.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    console.error(UNHANDLED_REJECTION, event.reason);
    event.preventDefault();
  });
}
