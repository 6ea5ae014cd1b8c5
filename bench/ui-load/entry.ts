// The notes store alone, for timing its read in the page.
import { useNoteStore } from "../../ui/stores/notes";

(window as unknown as { __qvBench: unknown }).__qvBench = { useNoteStore };
