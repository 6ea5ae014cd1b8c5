// Debian's Chromium driven over its DevTools pipe with nothing but page navigation and
// script evaluation. Playwright turns on the DevTools network domain in every page, and
// with it Chromium copies each request body into a protocol event and keeps each answer
// for the inspector: a 27 MB call from the page then costs five times as long as it does
// for a user. Timings of the page's own traffic are taken here instead.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CHROMIUM, CHROMIUM_ARGS } from "../../ui/e2e/chromium.mjs";

/**
 * Chromium showing `url` with requests whose path starts with one of `blocked` failed
 * before they are sent. `evaluate(fn, arg)` runs `fn(arg)` in the page (awaiting a promise)
 * and resolves with its JSON value; `close()` ends Chromium and removes its profile.
 */
export async function openBarePage(url, { blocked = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "qv-bench-chromium-"));
  const child = spawn(
    CHROMIUM,
    [...CHROMIUM_ARGS, "--remote-debugging-pipe", `--user-data-dir=${profile}`, "about:blank"],
    { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] },
  );
  const [toBrowser, fromBrowser] = [child.stdio[3], child.stdio[4]];
  let nextId = 1;
  const waiting = new Map();
  const listeners = new Map();
  let pending = "";
  fromBrowser.setEncoding("utf8");
  fromBrowser.on("data", (data) => {
    pending += data;
    let end;
    while ((end = pending.indexOf("\0")) >= 0) {
      const message = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      if (message.id !== undefined) {
        const { done, fail } = waiting.get(message.id);
        waiting.delete(message.id);
        if (message.error) fail(new Error(`${message.error.message} (${message.error.code})`));
        else done(message.result);
      } else {
        listeners.get(message.method)?.(message.params, message.sessionId);
      }
    }
  });
  const exited = new Promise((done) => child.once("exit", done));
  const send = (method, params = {}, sessionId = undefined) =>
    new Promise((done, fail) => {
      const id = nextId++;
      waiting.set(id, { done, fail });
      toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    });

  const close = async () => {
    child.kill();
    await exited;
    // Chromium's helper processes can outlive the browser by a moment, still removing
    // the blobs they kept in the profile; the removal is tried again until they are gone.
    for (let attempt = 1; ; attempt++) {
      try {
        rmSync(profile, { recursive: true, force: true });
        return;
      } catch (error) {
        if (attempt === 50) throw error;
        await new Promise((done) => setTimeout(done, 100));
      }
    }
  };
  try {
    const { targetInfos } = await send("Target.getTargets");
    const { targetId } = targetInfos.find((t) => t.type === "page");
    const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
    if (blocked.length > 0) {
      listeners.set("Fetch.requestPaused", ({ requestId }, from) =>
        send("Fetch.failRequest", { requestId, errorReason: "BlockedByClient" }, from),
      );
      const patterns = blocked.map((path) => ({ urlPattern: `${new URL(path, url)}*`, requestStage: "Request" }));
      await send("Fetch.enable", { patterns }, sessionId);
    }
    const evaluate = async (fn, arg) => {
      const expression = `(${fn})(${JSON.stringify(arg)})`;
      const r = await send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true }, sessionId);
      if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description ?? r.exceptionDetails.text);
      return r.result.value;
    };
    const { errorText } = await send("Page.navigate", { url }, sessionId);
    if (errorText) throw new Error(`${url}: ${errorText}`);
    while (!(await evaluate(() => location.href !== "about:blank" && document.readyState === "complete"))) await new Promise((d) => setTimeout(d, 20));
    return { evaluate, close };
  } catch (error) {
    await close();
    throw error;
  }
}
