// Keys held with Ctrl (Cmd on a Mac keyboard). The key value is compared exactly, so
// with Shift or Caps Lock a letter key does not count.

/** True when `event` is Ctrl or Meta with the key value `key`. */
export function isCommandKey(event: KeyboardEvent, key: string): boolean {
  return (event.ctrlKey || event.metaKey) && event.key === key;
}
