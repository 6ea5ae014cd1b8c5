// The one database the stores use, and the cached open that the notes and task stores
// each keep for the page's life.
import { Database } from "../platform/sql";

export const DB_URL = "sqlite:quorvanel.db";

/**
 * A getter of one database handle, opened on first use and shared by every later call,
 * also those that start while the open is under way. A failed open is not kept: the
 * calls waiting on it fail with it, and the next call opens again, so the notebook comes
 * back once the cause (a full disk, a folder that could not be written) is gone.
 */
export function cachedDatabase(): () => Promise<Database> {
  let handle: Promise<Database> | null = null;
  return () => {
    if (handle) return handle;
    const opening = Database.load(DB_URL);
    handle = opening;
    opening.catch(() => {
      if (handle === opening) handle = null;
    });
    return opening;
  };
}
