// The reload key: Ctrl+R or Cmd+R reloads the UI. With Shift or Caps Lock the key value
// is "R", which is left alone.
import { isCommandKey } from "../kit/command-key";

/** Reloads through `reload` when `event` is Ctrl or Meta with the key "r". */
export function onReloadKey(event: KeyboardEvent, reload: () => void): void {
  if (isCommandKey(event, "r")) {
    event.preventDefault();
    reload();
  }
}
