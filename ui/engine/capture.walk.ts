// Quick capture and the note editor in the real engine: a thought captured, analysed by
// a fake model server and edited, and a voice note from the mock microphone, each
// checked in the real quorvanel.db.
import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "../stores/app";
import { rowToNote, type NoteRow } from "../stores/notes";
import { analysisReply, startFakeModel } from "../tests/fake-model";
import { callFrameProp } from "../tests/frame-props";
import { sqlText, startApp, waitFor, type App } from "./app";

const THOUGHT = "Quiet mornings are for deep work";

/** The stored row of the note whose content is `content`, once there is one. */
const rowWith = (app: App, content: string) =>
  waitFor(`the note "${content}" in quorvanel.db`, async () => {
    const rows = await app.sql<NoteRow>(`SELECT * FROM notes WHERE content = ${sqlText(content)}`);
    return rows[0];
  });

describe("quick capture and the note editor in the real engine", () => {
  it("captures a thought with the model's summary and tags, then changes a tag in the editor", async () => {
    const model = await startFakeModel(() =>
      analysisReply({ summary: "Mornings suit deep work.", tags: ["Focus", "work"], entities: ["Mornings"], connections: [] }),
    );
    try {
      const app = await startApp({ settings: { ...DEFAULT_SETTINGS, ollamaEndpoint: model.endpoint } });
      await app.clickText("Capture");
      await app.type("textarea", THOUGHT);
      await app.clickText("AI Analyze");
      await waitFor("the summary", async () => (await app.text()).includes("Mornings suit deep work."));
      await app.clickText("Save");
      await app.toastSays("Note captured!");
      await app.noDialog();
      const captured = await rowWith(app, THOUGHT);
      expect(captured).toMatchObject({
        title: THOUGHT,
        summary: "Mornings suit deep work.",
        tags: '["Focus","work"]',
        entities: "[]",
        source: "text",
      });

      // The views that open the editor are not built yet: open it as they will, through the frame.
      await app.run(`return (${callFrameProp})(arguments[0])`, ["dashboard", "onOpenNote", [rowToNote(captured)]]);
      await waitFor("the editor", async () => (await app.text()).includes("Edit Note"));
      await app.clickText("work ×");
      await app.type('input[placeholder="Add tag..."]', "  Calm ");
      await app.clickText("Add");
      await app.clickText("Save");
      await app.toastSays("Note updated!");
      await app.noDialog();
      const edited = await waitFor("the changed tags", async () => {
        const row = await rowWith(app, THOUGHT);
        return row.tags === '["Focus","calm"]' ? row : null;
      });
      expect(edited).toMatchObject({ summary: "Mornings suit deep work.", created_at: captured.created_at, source: "text" });
      expect(edited.updated_at > captured.updated_at).toBe(true);
      expect(await app.problems()).toEqual([]);
    } finally {
      await model.close();
    }
  });

  it("records a voice note from the mock microphone and stores its size", async () => {
    const app = await startApp();
    await app.clickText("Capture");
    await app.clickText("Voice");
    await app.clickText("Click to start recording");
    await waitFor("the recording", async () => (await app.text()).includes("Recording... click ■ to stop"));
    await new Promise((done) => setTimeout(done, 1_500));
    await app.session.click(await app.find("css selector", 'button[aria-label="Stop recording"]'));
    const content = await waitFor("the recording's text", async () => {
      const text = await app.run<string>("return document.querySelector('textarea')?.value ?? ''");
      return /^\[Voice recording - \d+ KB\]$/.test(text) ? text : null;
    });
    expect(Number(/(\d+) KB/.exec(content)![1])).toBeGreaterThan(0);
    await app.clickText("Save");
    await app.toastSays("Note captured!");
    expect(await rowWith(app, content)).toMatchObject({ title: expect.stringMatching(/^Voice Note /), source: "text", image: "" });
    expect(await app.problems()).toEqual([]);
  });
});
