// Client of the host's link-opening service: an address opened by the system's default
// program. Imported directly, not on first use like the other clients: it is one small
// call, and the build keeps to its two host-service chunks.
import { invoke } from "./bridge";

/** Opens `url` (http, https, mailto or tel) in the system's default program. */
export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:shell|open", { path: url });
}
