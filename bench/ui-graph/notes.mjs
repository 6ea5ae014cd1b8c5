// The graph benches' notebook: `count` notes of 5 tags and 3 entities each, drawn from
// count / 5 tag texts and count × 0.15 entity texts, so the graph grows with the notebook
// (1,000 notes: 1,290 nodes and 8,000 edges; 10,000 notes: 12,900 and 80,000).
//   node notes.mjs COUNT OUT_FILE   writes them as a JSON list (the desktop bench's seed)
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export const TAGS = 5;
export const ENTITIES = 3;

/** The notes as the notes table holds them, their lists as JavaScript arrays. */
export function graphNotes(count) {
  const tagTexts = count / 5;
  const entityTexts = Math.round(count * 0.15);
  return Array.from({ length: count }, (_, i) => {
    const at = new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
    return {
      id: `n${i}`,
      title: `Note number ${i}`,
      content: `Text of note ${i}`,
      tags: Array.from({ length: TAGS }, (_, k) => `topic ${(i * 7 + k * 13) % tagTexts}`),
      entities: Array.from({ length: ENTITIES }, (_, k) => `Person ${(i * 5 + k * 11) % entityTexts}`),
      connections: [],
      summary: "",
      source: "text",
      image: "",
      created_at: at,
      updated_at: at,
    };
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  writeFileSync(process.argv[3], JSON.stringify(graphNotes(Number(process.argv[2]))));
}
