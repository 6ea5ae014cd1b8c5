// A store's in-memory list changes, kept over the reads that were under way while they
// were made: such a read may have been answered from the table as it stood before the
// write, and laid bare it would bring a deleted row back or drop a new one.

/** One change of a list, as a write applies it once the database has it. */
export type ListChange<T> = (list: T[]) => T[];

export interface ChangesOverReads<T> {
  /** Applies `change` to `list` and keeps it for every read under way. */
  apply: (list: T[], change: ListChange<T>) => T[];
  /** Runs `read` and lays the changes made meanwhile over what it read. */
  read: (read: () => Promise<T[]>) => Promise<T[]>;
}

export function changesOverReads<T>(): ChangesOverReads<T> {
  const underWay = new Set<ListChange<T>[]>();
  return {
    apply: (list, change) => {
      for (const changes of underWay) changes.push(change);
      return change(list);
    },
    read: async (read) => {
      const changes: ListChange<T>[] = [];
      underWay.add(changes);
      try {
        const list = await read();
        return changes.reduce((held, change) => change(held), list);
      } finally {
        underWay.delete(changes);
      }
    },
  };
}

/**
 * The items of a fresh read, each one equal to a held item of the same key replaced by
 * that held object: a re-read that finds an item unchanged keeps its object, so what the
 * views keep per object (folded search texts, memoised cards) stays valid. The list is
 * new each time, whatever it holds.
 */
export function keepUnchanged<T>(
  held: readonly T[],
  read: readonly T[],
  key: (item: T) => string,
  same: (a: T, b: T) => boolean,
): T[] {
  const byKey = new Map(held.map((item) => [key(item), item]));
  return read.map((item) => {
    const kept = byKey.get(key(item));
    return kept !== undefined && same(kept, item) ? kept : item;
  });
}
