// The welcome note as its row in quorvanel.db holds it (the text columns; the two times
// vary), for the tests that check a first start against the real database.
import { WELCOME_CONTENT } from "../shell/new-notes";

export const WELCOME_ROW = {
  title: "Welcome to Quorvanel!",
  content: WELCOME_CONTENT,
  tags: '["welcome","getting-started"]',
  entities: '["Quorvanel"]',
  connections: '["Productivity","Knowledge Management"]',
  summary: "Welcome note",
  source: "text",
  image: "",
};
