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
