// The welcome note's nine lines as the user reads them, written out here so that the
// tests check the code's text against them, not against itself.
export const WELCOME_LINES = [
  "This is your first note.",
  "",
  "Try:",
  "- Capture thoughts with + button",
  "- Connect ideas in Knowledge Graph",
  "- Focus with Pomodoro timer",
  "- Write in the Writing Pad",
  "",
  "Your data stays on your machine.",
];

/** The welcome note as its row in quorvanel.db holds it (the text columns; the times vary). */
export const WELCOME_ROW = {
  title: "Welcome to Quorvanel!",
  content: WELCOME_LINES.join("\n"),
  tags: '["welcome","getting-started"]',
  entities: '["Quorvanel"]',
  connections: '["Productivity","Knowledge Management"]',
  summary: "Welcome note",
  source: "text",
  image: "",
};
