// The note editor's tag rules: what the add-tag field adds, what a click on a badge
// removes, and how the tags of an analysis join the ones already held. A tag counts as
// held when one of the same text is, however its accents are encoded (a letter with its
// accent in one code point or two): two such tags would look the same. Tags are kept as
// they were written.

/** True when `tags` holds `tag`, compared in one normal form (NFC). */
function holds(tags: readonly string[], tag: string): boolean {
  const composed = tag.normalize("NFC");
  return tags.some((t) => t.normalize("NFC") === composed);
}

/**
 * The tags with the field's text added: trimmed and lower-cased, appended at the end
 * unless it is empty or already held.
 */
export function addTag(tags: readonly string[], input: string): string[] {
  const tag = input.trim().toLowerCase();
  return tag === "" || holds(tags, tag) ? [...tags] : [...tags, tag];
}

/** The tags without any equal to `tag`. */
export function removeTag(tags: readonly string[], tag: string): string[] {
  return tags.filter((t) => t !== tag);
}

/**
 * The held tags in their order, then each returned tag not yet held, in the returned
 * order and once. Returned tags are kept as the model wrote them, and compared in letter
 * case and spaces exactly.
 */
export function mergeTags(held: readonly string[], returned: readonly string[]): string[] {
  const merged = [...held];
  for (const tag of returned) if (!holds(merged, tag)) merged.push(tag);
  return merged;
}
