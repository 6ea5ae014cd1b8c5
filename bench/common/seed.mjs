// Shared by the benchmarks that start from a full notebook: notes stored in the
// development host's database by sqlite3 itself, straight from their JSON, so the
// seeding costs no bridge call and every benchmark writes the rows the same way.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const SEED = `INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at)
SELECT value->>'id', value->>'title', value->>'content', value->'tags', value->'entities', value->'connections',
       value->>'summary', value->>'source', value->>'image', value->>'created_at', value->>'updated_at'
FROM json_each(readfile(?1));`;

/**
 * Stores the notes of the JSON file `json` (a list of objects with the notes table's
 * columns, their lists as arrays) in the database file `db`, whose tables exist.
 */
export function seedNotesFile(db, json) {
  const seeded = spawnSync("sqlite3", [db, "-cmd", `.parameter set ?1 '${json}'`, SEED]);
  if (seeded.status !== 0) throw new Error(`seeding failed: ${seeded.stderr}`);
}

/** Stores `notes` (objects as seedNotesFile reads them) in the database file `db`. */
export function seedNotes(db, notes) {
  const folder = mkdtempSync(join(tmpdir(), "qv-bench-seed-"));
  try {
    const json = join(folder, "notes.json");
    writeFileSync(json, JSON.stringify(notes));
    seedNotesFile(db, json);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
