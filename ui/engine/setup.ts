// After every walk: each program still open is closed, and when the walk failed its
// screenshot and page problems are kept first, named in the output.
import { afterEach } from "vitest";
import { openApps } from "./app";

afterEach(async ({ task }) => {
  for (const app of [...openApps]) {
    if (task.result?.state === "fail") {
      // The describe block's name too: the same walk may run once per theme.
      const block = task.suite && task.suite !== task.file ? `${task.suite.name}-` : "";
      const kept = await app.keepReport(`${task.file?.name ?? "walk"}-${block}${task.name}`).catch((error: unknown) => String(error));
      console.error(`walk failed: ${task.name}: report kept at ${kept}`);
    }
    await app.close();
  }
});
