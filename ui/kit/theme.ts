// Which palette the page shows: the setting, with "system" following the system's
// light or dark preference.
import { useSyncExternalStore } from "react";
import { useAppStore } from "../stores/app";

export const LIGHT_QUERY = "(prefers-color-scheme: light)";

export type ShownTheme = "light" | "dark";

const lightQuery = () => window.matchMedia(LIGHT_QUERY);

function subscribeToSystem(onChange: () => void): () => void {
  const query = lightQuery();
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

const subscribeToNothing = () => () => {};
const systemIsLight = () => lightQuery().matches;
const never = () => false;

/** The palette the page shows now. */
export function useShownTheme(): ShownTheme {
  const theme = useAppStore((s) => s.settings.theme);
  const system = theme === "system";
  const prefersLight = useSyncExternalStore(system ? subscribeToSystem : subscribeToNothing, system ? systemIsLight : never);
  return theme === "light" || (system && prefersLight) ? "light" : "dark";
}
