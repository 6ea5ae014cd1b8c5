// The Tab key however the engine names it. WebKitGTK gives Shift+Tab (the X key
// ISO_Left_Tab) the key value "Unidentified", and only its physical key tells it apart.

/** True when `event` is a press of Tab, with or without Shift. */
export function isTabKey(event: Pick<KeyboardEvent, "key" | "code">): boolean {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}
