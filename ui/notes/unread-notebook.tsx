// What the views show where the notes would be when the notebook could not be read: the
// host's own reason, never an empty notebook, and no count as if it were known.
import { CircleAlert } from "lucide-react";
import { cn } from "../kit/utils";
import { useNoteStore } from "../stores/notes";

export const NOTEBOOK_UNREAD = "Could not read the notebook";
/** A count that cannot be known while the notebook is unread. */
export const UNKNOWN_COUNT = "—";

/** The host's error text of the latest read of the notes when it failed, else null. */
export const useReadError = () => useNoteStore((s) => s.readError);

/** `count`, or the unknown mark while the notebook is unread. */
export const shownCount = (count: number, readError: string | null): number | string =>
  readError === null ? count : UNKNOWN_COUNT;

export function UnreadNotebook({ error, className }: { error: string; className?: string }) {
  return (
    <div role="alert" className={cn("flex flex-col items-center gap-3 py-8 text-center", className)}>
      <CircleAlert className="h-10 w-10 text-destructive" />
      <p className="max-w-md break-words text-sm text-destructive">
        {NOTEBOOK_UNREAD}: {error}
      </p>
    </div>
  );
}
