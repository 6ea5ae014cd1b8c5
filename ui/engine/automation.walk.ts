// Only the test build can be driven: the shipped program runs as usual under the
// driver but never starts a WebDriver session.
import { describe, expect, it } from "vitest";
import { APP_BINARY, newFolders, PROGRAM_BINARY, readRows, removeFolders, startApp, startDriverFor, waitFor } from "./app";

/**
 * How long the shipped program gets to start a session once its page runs. By then the
 * driver is connected to it; the test build's session starts within a second of that.
 */
const REFUSAL_WAIT_MS = 5_000;

describe("WebDriver sessions", () => {
  it("are accepted by the test build, which names itself as the program", async () => {
    const app = await startApp({ binary: APP_BINARY });
    expect(app.session.capabilities).toMatchObject({ browserName: "Quorvanel", pageLoadStrategy: "none" });
  });

  it("are refused by the shipped program, whose page runs as usual", async () => {
    const folders = newFolders();
    const driver = await startDriverFor(folders);
    try {
      const giveUp = new AbortController();
      const session = driver
        .newSession(PROGRAM_BINARY, [], giveUp.signal)
        .then(() => "a session started", (error: unknown) => (error as Error).name);
      // The program started and its page works: it stored the welcome note.
      await waitFor("the shipped program's welcome note", async () => {
        const rows = await readRows<{ n: number }>(folders.database, "SELECT count(*) AS n FROM notes").catch(() => []);
        return rows[0]?.n === 1;
      });
      setTimeout(() => giveUp.abort(), REFUSAL_WAIT_MS);
      expect(await session).toBe("AbortError");
      expect(driver.programs()).toHaveLength(1);
    } finally {
      await driver.programsEnded(0);
      await driver.stop();
      removeFolders(folders);
    }
  });
});
