// The program's commands in the real window: while a large image is being read the
// window answers other calls, and an image larger than is read is refused with its text.
import { truncateSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { startApp } from "./app";

/** Reading, encoding and handing over tens of megabytes takes seconds on a loaded machine. */
const LARGE_WALK_MS = 180_000;
const MiB = 1 << 20;

describe("commands in the real engine", () => {
  it("answers a call while a 60 MiB image is read, and refuses one past 64 MiB", async () => {
    let large = "";
    let past = "";
    const app = await startApp({
      prepare: (folders) => {
        large = join(folders.root, "large.png");
        writeFileSync(large, Buffer.alloc(60 * MiB, 7));
        past = join(folders.root, "past.png");
        writeFileSync(past, "");
        truncateSync(past, 64 * MiB + 1);
      },
    });
    // The version is asked after the image; the window, not held by the read, answers it first.
    const order = await app.runAsync<string[]>(
      `const order = [];
       const image = window.__qvBridge.invoke("read_image_base64", { path: arguments[0] }).then(
         (url) => order.push("image of " + url.length), (error) => order.push("image refused: " + error));
       const version = window.__qvBridge.invoke("get_app_version").then((v) => order.push("version " + v));
       Promise.all([image, version]).then(() => done(order));`,
      large,
    );
    const imageLength = "data:image/png;base64,".length + 4 * Math.ceil((60 * MiB) / 3);
    expect(order).toEqual(["version 1.0.0", `image of ${imageLength}`]);

    expect(await app.invoke("read_image_base64", { path: past })).toEqual({
      ok: false,
      error: "Failed to read image: larger than 64 MiB",
    });
    expect(await app.invoke("get_app_version")).toEqual({ ok: true, value: "1.0.0" });
    expect(await app.problems()).toEqual([]);
  }, LARGE_WALK_MS);
});
