// After every walk: each program still open is closed, and when the walk failed its
// screenshot and page problems are kept first, named in the output.
import { afterEach } from "vitest";
import { openApps } from "./app";

afterEach(async ({ task }) => {
  for (const app of [...openApps]) {
    if (task.result?.state === "fail") {
      const kept = await app.keepReport(`${task.file?.name ?? "walk"}-${task.name}`).catch((error: unknown) => String(error));
      console.error(`walk failed: ${task.name}: screenshot kept at ${kept}`);
    }
    await app.close();
  }
});
