// The one database the stores use, and the cached open that the notes and task stores
// each keep for the page's life.
import { Database } from "../platform/sql";

export const DB_URL = "sqlite:quorvanel.db";

/**
 * A getter of one database handle, opened on first use and shared by every later call,
 * also those that start while the open is under way. A failed open stays failed until
 * the page is reloaded.
 */
export function cachedDatabase(): () => Promise<Database> {
  let handle: Promise<Database> | null = null;
  return () => (handle ??= Database.load(DB_URL));
}
