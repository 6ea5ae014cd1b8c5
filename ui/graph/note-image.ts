// A note's image for the page: the file read through the host as a data URL (the page
// cannot load files by path). Each user reads the file anew; nothing is cached.
import { useCallback, useEffect, useState } from "react";
import { readImageBase64 } from "../platform/commands";

/** The data URL of `path` once read, and whether reading or showing it failed. */
export function useNoteImage(path: string | undefined) {
  const [src, setSrc] = useState<string>();
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    setFailed(false);
    if (!path) {
      setSrc(undefined);
      return;
    }
    let current = true;
    readImageBase64(path).then(
      (url) => current && setSrc(url),
      () => current && setFailed(true),
    );
    return () => {
      current = false;
    };
  }, [path]);

  const onLoad = useCallback(() => setFailed(false), []);
  const onError = useCallback(() => setFailed(true), []);
  return { src, failed, onLoad, onError };
}

/** The address the shell's file-serving protocol gives a path (that protocol is off). */
export function assetUrl(path: string): string {
  return "asset://localhost/" + encodeURIComponent(path);
}
