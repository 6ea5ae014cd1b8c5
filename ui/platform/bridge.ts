// The web UI's one call into the host: a command name and one object of named arguments
// go to the bridge object that the host injects before any page script; the answer is
// the command's JSON value, or a rejection carrying one error text.

/** The bridge object the host defines on the page. */
export interface HostBridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __qvBridge?: HostBridge;
  }
}

/** Reserved for call options of the host; no caller passes any. */
export type InvokeOptions = Record<string, never>;

const NO_BRIDGE = "The host bridge is not available";

/**
 * Calls the host command `cmd` (a program command, or "plugin:<service>|<command>")
 * with `args`. Resolves with the command's value; rejects with the host's error text.
 */
export function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
  _options?: InvokeOptions,
): Promise<T> {
  const bridge = globalThis.window?.__qvBridge;
  if (!bridge) return Promise.reject(NO_BRIDGE);
  return bridge.invoke(cmd, args) as Promise<T>;
}
