// A folder on a small disk of its own (a tmpfs), filled to the last byte and freed again
// as a test needs: the full-disk cases of the web UI's tests and walks. Mounting needs
// root; suites that need it say so and run only where root is.
import { afterEach } from "vitest";
import { execFileSync } from "node:child_process";
import { closeSync, openSync, rmSync, writeSync } from "node:fs";
import { join } from "node:path";
import { mustRunAll } from "./devhost";

const FILLER = "filler";
const CHUNK = Buffer.alloc(64 * 1024);

export const canMount = process.getuid?.() === 0;

/**
 * Whether the suites of a file that need a small disk are to be skipped: only where the
 * tests do not run as root, outside CI and `make test`, with a warning.
 */
export function skipWithoutRoot(suites: string): boolean {
  if (canMount) return false;
  const why = `${suites}: mounting a small disk needs root`;
  if (mustRunAll) throw new Error(why);
  console.warn(`${why}; skipped`);
  return true;
}

export class SmallDisk {
  private constructor(readonly path: string) {}

  /** Mounts a tmpfs of `size` (as mount writes it, e.g. "8m") on the folder `path`. */
  static mount(path: string, size = "8m"): SmallDisk {
    execFileSync("mount", ["-t", "tmpfs", "-o", `size=${size}`, "tmpfs", path]);
    return new SmallDisk(path);
  }

  /** Fills what is left of the disk, so that the next write that needs room fails. */
  fill(): void {
    const fd = openSync(join(this.path, FILLER), "a");
    try {
      for (;;) writeSync(fd, CHUNK);
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "ENOSPC") throw error;
    } finally {
      closeSync(fd);
    }
  }

  /** Gives back what `fill` took. */
  free(): void {
    rmSync(join(this.path, FILLER), { force: true });
  }

  /** Makes the disk read-only, or writable again. */
  readOnly(on: boolean): void {
    execFileSync("mount", ["-o", `remount,${on ? "ro" : "rw"}`, this.path]);
  }

  /**
   * Unmounts at once, also while a program still holds files on the disk (they go with
   * their last user), so the folder can be removed like any other.
   */
  unmount(): void {
    execFileSync("umount", ["--lazy", this.path]);
  }
}

/**
 * Registers the unmounting of every disk a test mounted, after that test; returns the
 * mount. Register it after the hooks that remove the folders (they then run after it).
 */
export function smallDisks(): (path: string, size?: string) => SmallDisk {
  const mounted: SmallDisk[] = [];
  afterEach(() => {
    for (const disk of mounted.splice(0)) disk.unmount();
  });
  return (path, size) => {
    const disk = SmallDisk.mount(path, size);
    mounted.push(disk);
    return disk;
  };
}
