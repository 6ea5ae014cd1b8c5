// The bridge under the driver: calls made by the page through its own bridge, answered
// by the program, large messages both ways included.
import { createHash } from "node:crypto";
import { statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { startFakeModel } from "../tests/fake-model";
import { startApp } from "./app";

/** Varied bytes, 30 MiB unless told: blocks of 64 KiB, each led by its own number. */
function writeLargeImage(path: string, blocks = 480): Buffer {
  const block = Buffer.alloc(65_536);
  for (let i = 0; i < block.length; i++) block[i] = (i * 131 + 7) % 251;
  const bytes = Buffer.concat(Array.from({ length: blocks }, (_, n) => Buffer.concat([Buffer.from([n % 256]), block.subarray(1)])));
  writeFileSync(path, bytes);
  return bytes;
}

/** Tens of megabytes through JSON and the bridge take seconds on a loaded machine. */
const LARGE_WALK_MS = 180_000;

const sha256 = (bytes: Buffer | string) => createHash("sha256").update(bytes).digest("hex");

// In the page: a SHA-256 of bytes or text, as hexadecimal.
const PAGE_SHA256 = `const sha256 = async (data) => [...new Uint8Array(await crypto.subtle.digest("SHA-256",
  typeof data === "string" ? new TextEncoder().encode(data) : data))].map((b) => b.toString(16).padStart(2, "0")).join("");`;

describe("bridge in the real engine", () => {
  it("answers the page's calls with values, the shell's exact rejections, and a 30 MB image intact", async () => {
    let image = "";
    let bytes: Buffer = Buffer.alloc(0);
    const model = await startFakeModel();
    try {
      const app = await startApp({
        prepare: (folders) => {
          image = join(folders.root, "large.png");
          bytes = writeLargeImage(image);
        },
      });
      const cases: [string, Record<string, unknown>, unknown][] = [
        ["get_app_version", {}, { ok: true, value: "1.0.0" }],
        ["no_such_command", {}, { ok: false, error: "Unknown command: no_such_command" }],
        ["Get_App_Version", {}, { ok: false, error: "Unknown command: Get_App_Version" }],
        ["read_image_base64", {}, { ok: false, error: "Missing argument 'path' for command read_image_base64" }],
        ["check_ollama", { endpoint: model.endpoint }, { ok: true, value: true }],
      ];
      for (const [cmd, args, answer] of cases) expect(await app.invoke(cmd, args), cmd).toEqual(answer);
      expect(model.requests.map((r) => r.path)).toEqual(["/api/tags"]);

      const seen = await app.runAsync<Record<string, unknown>>(
        `${PAGE_SHA256}
         window.__qvBridge.invoke("read_image_base64", { path: arguments[0] }).then(async (url) => {
           const comma = url.indexOf(",");
           const binary = atob(url.slice(comma + 1));
           const decoded = new Uint8Array(binary.length);
           for (let i = 0; i < binary.length; i++) decoded[i] = binary.charCodeAt(i);
           done({ prefix: url.slice(0, comma + 1), length: url.length, size: decoded.length, sha256: await sha256(decoded) });
         }, (error) => done({ error: String(error) }));`,
        image,
      );
      const prefix = "data:image/png;base64,";
      expect(seen).toEqual({
        prefix,
        length: prefix.length + 4 * Math.ceil(bytes.length / 3),
        size: bytes.length,
        sha256: sha256(bytes),
      });
      expect(await app.problems()).toEqual([]);
    } finally {
      await model.close();
    }
  }, LARGE_WALK_MS);

  it("answers one large answer after another: a 2 MiB image read twelve times", async () => {
    let image = "";
    let bytes: Buffer = Buffer.alloc(0);
    const app = await startApp({
      prepare: (folders) => {
        image = join(folders.root, "medium.png");
        bytes = writeLargeImage(image, 32);
      },
    });
    const lengths = await app.runAsync<number[] | string>(
      `const path = arguments[0];
       (async () => {
         const lengths = [];
         for (let i = 0; i < 12; i++) lengths.push((await window.__qvBridge.invoke("read_image_base64", { path })).length);
         return lengths;
       })().then(done, (error) => done(String(error)));`,
      image,
    );
    const length = "data:image/png;base64,".length + 4 * Math.ceil(bytes.length / 3);
    expect(lengths).toEqual(Array(12).fill(length));
    expect(await app.problems()).toEqual([]);
  }, LARGE_WALK_MS);

  it("takes a 25 MB argument from the page: an export of 10,000 notes written whole, by request as by script message", async () => {
    const app = await startApp();
    // The bridge sends a message this large by request of the bridge path; the same
    // message by script message (as the bridge sends a smaller one) must write the same.
    const exported = (byScriptMessage: boolean) =>
      app.runAsync<{ bytes: number; sha256: string; answer: unknown }>(
        `${PAGE_SHA256}
         const notes = [];
         for (let i = 0; i < 10000; i++) {
           notes.push({
             id: "note-" + i, title: "Note " + i + " — é", content: ("Thought " + i + " — ü ✓ 😀\\n").repeat(100),
             tags: ["tag-" + (i % 7)], entities: ["Entity"], connections: [], summary: "Summary " + i,
             source: "text", image: "", created_at: "2026-01-01T00:00:00.000Z", updated_at: "2026-01-02T00:00:00.000Z",
           });
         }
         const notesJson = JSON.stringify(notes);
         const args = { format: "json", notesJson };
         // From the page's beforeunload on, the bridge sends every message by script message.
         if (arguments[0]) window.dispatchEvent(new Event("beforeunload"));
         const sent = window.__qvBridge.invoke("export_notes", args);
         sent.then(
           async (answer) => done({ bytes: new TextEncoder().encode(notesJson).length, sha256: await sha256(notesJson), answer }),
           (error) => done({ bytes: 0, sha256: "", answer: { error: String(error) } }));`,
        byScriptMessage,
      );
    const written: string[] = [];
    for (const byScriptMessage of [false, true]) {
      const sent = await exported(byScriptMessage);
      expect(sent.bytes).toBeGreaterThan(25_000_000);
      const answer = sent.answer as { path: string; size: number };
      expect(answer.path.startsWith(join(app.folders.home, "QuorvanelExports", "quorvanel_export_")), String(answer.path)).toBe(true);
      expect(answer.size).toBe(statSync(answer.path).size);
      // The file holds the page's notes exactly: written compactly again, the same text.
      const text = app.readFile(answer.path);
      const notes = JSON.parse(text) as unknown[];
      expect(notes).toHaveLength(10_000);
      expect(sha256(JSON.stringify(notes))).toBe(sent.sha256);
      written.push(sha256(text));
    }
    expect(written[1]).toBe(written[0]);
    expect(await app.problems()).toEqual([]);
  }, LARGE_WALK_MS);

  it("answers only the page's own top frame: a sandboxed frame's calls and a message without the bridge are refused", async () => {
    let image = "";
    const app = await startApp({
      prepare: (folders) => {
        image = join(folders.root, "small.png");
        writeLargeImage(image, 1);
      },
    });
    const refused = "Bridge request refused: not from the program's own page";
    // A frame of origin "null", made by the page from a blob: address, tries each call by
    // script message and by request, and tells the page what it got.
    const frameScript = `
      const calls = [["read_image_base64", { path: ${JSON.stringify(image)} }],
        ["plugin:sql|select", { db: "sqlite:quorvanel.db", query: "SELECT 1 AS one" }],
        ["plugin:store|load", { path: "settings.json" }]];
      const byMessage = ([cmd, args]) => window.webkit.messageHandlers.qv.postMessage(JSON.stringify({ id: 1, cmd, args }))
        .then((a) => ({ cmd, channel: "message", ok: a[0] === 1, text: JSON.parse(a[1]) }), (e) => ({ cmd, channel: "message", ok: false, text: String(e) }))
        .then((r) => ({ ...r, text: String(r.text).slice(0, 120) }));
      const byRequest = ([cmd, args]) => fetch("quorvanel://localhost/__bridge", { method: "POST", body: JSON.stringify({ id: 2, cmd, args }) })
        .then((r) => ({ cmd, channel: "request", ok: r.status === 200, text: "status " + r.status }), (e) => ({ cmd, channel: "request", ok: false, text: String(e) }));
      Promise.all(calls.flatMap((call) => [byMessage(call), byRequest(call)])).then((seen) => parent.postMessage(seen, "*"));`;
    const seen = await app.runAsync<{ cmd: string; channel: string; ok: boolean; text: unknown }[] | string>(
      `const page = "<!doctype html><script>" + arguments[0] + "<" + "/script>";
       const frame = document.createElement("iframe");
       frame.setAttribute("sandbox", "allow-scripts");
       frame.style.display = "none";
       window.addEventListener("message", (event) => { if (event.source === frame.contentWindow) done(event.data); });
       setTimeout(() => done("the frame never answered"), 20000);
       frame.src = URL.createObjectURL(new Blob([page], { type: "text/html" }));
       document.body.appendChild(frame);`,
      frameScript,
    );
    expect(Array.isArray(seen), String(seen)).toBe(true);
    const calls = seen as { cmd: string; channel: string; ok: boolean; text: unknown }[];
    expect(calls).toHaveLength(6);
    for (const call of calls) {
      expect(call.ok, `${call.cmd} by ${call.channel}: ${String(call.text)}`).toBe(false);
      if (call.channel === "message") expect(call.text, call.cmd).toBe(refused);
    }
    // The top frame's own script, writing to the channel past the bridge, is refused too.
    expect(
      await app.runAsync(
        `window.webkit.messageHandlers.qv.postMessage(JSON.stringify({ id: 1, cmd: "get_app_version", args: {} }))
           .then((a) => done([a[0], JSON.parse(a[1])]), (e) => done(String(e)));`,
      ),
    ).toEqual([0, refused]);
    // The page's own calls, small and large, are answered.
    expect(await app.invoke("plugin:sql|load", { db: "sqlite:quorvanel.db" })).toEqual({ ok: true, value: "sqlite:quorvanel.db" });
    expect(await app.invoke("plugin:sql|select", { db: "sqlite:quorvanel.db", query: "SELECT 1 AS one" })).toEqual({
      ok: true,
      value: [{ one: 1 }],
    });
    const long = "x".repeat(100_000);
    expect(await app.invoke("plugin:sql|select", { db: "sqlite:quorvanel.db", query: "SELECT $1 AS t", values: [long] })).toEqual({
      ok: true,
      value: [{ t: long }],
    });
    expect((await app.invoke<string>("read_image_base64", { path: image })).ok).toBe(true);
    expect(await app.problems()).toEqual([]);
  }, LARGE_WALK_MS);

  it("refuses an answer too large for the page with a plain error, and answers the next call", async () => {
    const app = await startApp();
    expect(await app.invoke("plugin:sql|load", { db: "sqlite:quorvanel.db" })).toEqual({ ok: true, value: "sqlite:quorvanel.db" });
    const tooLarge = { ok: false, error: "The answer is larger than 192 MiB" };
    for (const query of [
      "SELECT zeroblob(150000000) AS b",
      "SELECT printf('%.*c', 300000000, 'x') AS t",
      // Many rows, each small: refused once the rows written pass the size.
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 300) SELECT n, zeroblob(500000) AS b FROM r",
    ])
      expect(await app.invoke("plugin:sql|select", { db: "sqlite:quorvanel.db", query }), query).toEqual(tooLarge);
    expect(await app.invoke("plugin:sql|select", { db: "sqlite:quorvanel.db", query: "SELECT 2 AS two" })).toEqual({
      ok: true,
      value: [{ two: 2 }],
    });
    expect(await app.problems()).toEqual([]);
  }, LARGE_WALK_MS);
});
