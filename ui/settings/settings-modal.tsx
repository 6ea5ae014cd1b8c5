// The settings dialog; it renders nothing until the dialog itself is built.
export function SettingsModal() {
  return null;
}
