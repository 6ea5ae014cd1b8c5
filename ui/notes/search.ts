// The two matching rules over the shared search text. The query is used as typed (not
// trimmed) and both sides are lower-cased and composed alike (NFC), so an accent typed as
// its own mark finds the same letter written as one; matches keep the store's order.
import type { Note } from "../stores/types";

/** The search bar's drop-down shows at most this many matches. */
export const DROPDOWN_LIMIT = 8;

export const UNTITLED = "Untitled";

/** The title a list shows: "Untitled" for an empty one. */
export function shownTitle(note: Note): string {
  return note.title || UNTITLED;
}

/** A text as the rules compare it. */
const fold = (text: string) => text.toLowerCase().normalize("NFC");

// Folded texts per note object: the list is replaced only by a re-read, so a keystroke
// folds nothing again.
interface Folded {
  base: string[];
  entities: string[];
}
const folded = new WeakMap<Note, Folded>();

function foldedTexts(note: Note): Folded {
  let texts = folded.get(note);
  if (!texts) {
    texts = {
      base: [note.title, note.content, ...note.tags].map(fold),
      entities: note.entities.map(fold),
    };
    folded.set(note, texts);
  }
  return texts;
}

// The rules over a query already folded, so that a search over the list folds it once.
const inList = (note: Note, q: string) => {
  const { base, entities } = foldedTexts(note);
  return base.some((t) => t.includes(q)) || entities.some((t) => t.includes(q));
};
const inSearchBar = (note: Note, q: string) => foldedTexts(note).base.some((t) => t.includes(q));

/** The notes list's rule: title, content, a tag or an entity; an empty query matches all. */
export function matchesList(note: Note, query: string): boolean {
  return query === "" || inList(note, fold(query));
}

/** The search bar's rule: title, content or a tag (not entities); an empty query matches none. */
export function matchesSearchBar(note: Note, query: string): boolean {
  return query !== "" && inSearchBar(note, fold(query));
}

/** The notes the list shows for `query`, in store order. */
export function listMatches(notes: readonly Note[], query: string): Note[] {
  if (query === "") return [...notes];
  const q = fold(query);
  return notes.filter((n) => inList(n, q));
}

/** The first matches the drop-down shows for `query`, in store order. */
export function dropdownMatches(notes: readonly Note[], query: string): Note[] {
  const shown: Note[] = [];
  if (query === "") return shown;
  const q = fold(query);
  for (const note of notes) {
    if (shown.length === DROPDOWN_LIMIT) break;
    if (inSearchBar(note, q)) shown.push(note);
  }
  return shown;
}
