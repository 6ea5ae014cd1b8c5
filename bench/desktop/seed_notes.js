// Shared by the desktop probes: stores `notes` (the generated notes' objects) as rows of
// `notes` through the bridge, in batches of one multi-row INSERT each.
const seedNotes = async (bridge, db, notes) => {
  const BATCH = 500;
  const columns = ["id", "title", "content", "tags", "entities", "connections", "summary", "source", "image", "created_at", "updated_at"];
  for (let i = 0; i < notes.length; i += BATCH) {
    const values = [];
    const marks = notes.slice(i, i + BATCH).map((note, r) => {
      for (const column of columns) {
        const value = note[column] ?? "";
        values.push(typeof value === "string" ? value : JSON.stringify(value));
      }
      return "(" + columns.map((_, c) => "$" + (r * columns.length + c + 1)).join(", ") + ")";
    });
    await bridge.invoke("plugin:sql|execute", {
      db,
      query: `INSERT INTO notes (${columns.join(", ")}) VALUES ${marks.join(", ")}`,
      values,
    });
  }
};
