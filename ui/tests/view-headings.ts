// Each view by its sidebar entry and the heading it shows once open, for the tests that
// walk through all six, in the order they walk them.
export const VIEW_HEADINGS = [
  ["Dashboard", "Dashboard"],
  ["Write", "Writing Pad"],
  ["Search", "Search"],
  ["Focus", "Focus Mode"],
  ["Graph", "Knowledge Graph"],
  ["Notes", "Notes"],
] as const;
