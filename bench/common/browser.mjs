// Shared by the benchmarks that drive the web UI: the development host on a fresh data
// folder, Debian's Chromium with a fresh profile, and the median.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { CHROMIUM, CHROMIUM_ARGS } from "../../ui/e2e/chromium.mjs";
import { launchDevhost } from "../../ui/tests/devhost-process.mjs";

export const ui = fileURLToPath(new URL("../../ui", import.meta.url));
export const uiRequire = createRequire(join(ui, "package.json"));

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Starts the development host on new folders under `root`, as the tests start it. */
export async function startDevhost(binary, root) {
  const data = join(root, "data");
  const home = join(root, "home");
  mkdirSync(data);
  mkdirSync(home);
  const host = await launchDevhost(binary, { dataDir: data, home });
  return { ...host, data, stop: host.end };
}

/** Chromium with a profile of its own; `close()` ends it and removes the profile. */
export async function launchChromium() {
  const { chromium } = uiRequire("playwright-core");
  const profile = mkdtempSync(join(tmpdir(), "qv-bench-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1200, height: 800 },
    args: CHROMIUM_ARGS,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Chromium in which only `host`'s page and bridge load (the application's own assets stay
 * out, so a page bundled here stands alone); `use` gets the context, closed after.
 */
export async function withChromium(host, use) {
  const browser = await launchChromium();
  try {
    await browser.context.route("**/*", (route) => {
      const url = new URL(route.request().url());
      return url.origin === host.origin && !url.pathname.startsWith("/assets/") ? route.continue() : route.abort();
    });
    return await use(browser.context);
  } finally {
    await browser.close();
  }
}

/** The script of `entry` (a path) bundled with the web UI's packages, for a script tag. */
export function bundle(entry) {
  return uiRequire("esbuild").buildSync({
    entryPoints: [entry],
    bundle: true,
    format: "iife",
    minify: true,
    jsx: "automatic",
    define: { "process.env.NODE_ENV": '"production"' },
    write: false,
    absWorkingDir: ui,
    nodePaths: [join(ui, "node_modules")],
  }).outputFiles[0].text;
}
