// The note editor's tag rules: what the add-tag field adds, what a click on a badge
// removes, and how the tags of an analysis join the ones already held.

/**
 * The tags with the field's text added: trimmed and lower-cased, appended at the end
 * unless it is empty or already held.
 */
export function addTag(tags: readonly string[], input: string): string[] {
  const tag = input.trim().toLowerCase();
  return tag === "" || tags.includes(tag) ? [...tags] : [...tags, tag];
}

/** The tags without any equal to `tag`. */
export function removeTag(tags: readonly string[], tag: string): string[] {
  return tags.filter((t) => t !== tag);
}

/**
 * The held tags in their order, then each returned tag not yet held, in the returned
 * order and once. Returned tags are compared and kept exactly as the model wrote them.
 */
export function mergeTags(held: readonly string[], returned: readonly string[]): string[] {
  const merged = [...held];
  for (const tag of returned) if (!merged.includes(tag)) merged.push(tag);
  return merged;
}
