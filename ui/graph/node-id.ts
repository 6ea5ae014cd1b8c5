// Graph node identifiers: one per note, per distinct tag, entity and connection label.
// They are the canvas's node ids, the keys of the stored positions and parts of edge ids,
// so they must not change between versions.

/** The identifier of the placeholder an empty graph shows. */
export const EMPTY_NODE_ID = "empty";

const NOTE_PREFIX = "note-";

// JavaScript's \s: the ASCII spaces, no-break space, byte-order mark, the line and
// paragraph separators and the other Unicode space separators.
const WHITE_SPACE_RUN = /\s+/g;

/** The text with every run of white space replaced by one "_"; nothing else changes. */
export function normalise(text: string): string {
  return text.replace(WHITE_SPACE_RUN, "_");
}

export const noteNodeId = (noteId: string) => NOTE_PREFIX + noteId;
export const tagNodeId = (tag: string) => "tag-" + normalise(tag);
export const entityNodeId = (entity: string) => "entity-" + normalise(entity);
export const connectionNodeId = (label: string) => "conn-" + normalise(label);

/** The note's `id` when `nodeId` names a note node, else null. */
export function noteIdOf(nodeId: string): string | null {
  return nodeId.startsWith(NOTE_PREFIX) ? nodeId.slice(NOTE_PREFIX.length) : null;
}

/** The id of the edge from `source` to `target`. */
export const edgeId = (source: string, target: string) => `e-${source}-${target}`;
