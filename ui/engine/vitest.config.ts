// The real-engine walks: the program in WebKitGTK driven through WebKitWebDriver. Run
// through scripts/test-webdriver, which gives them a loopback-only network, an X server,
// a window manager and a session bus. One walk at a time: each program has the screen.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: fileURLToPath(new URL(".", import.meta.url)),
    include: ["**/*.walk.ts"],
    setupFiles: ["./setup.ts"],
    environment: "node",
    fileParallelism: false,
    // Each wait in a walk is bounded (waitFor); this bound only catches a hang, and the
    // graph walk's three starts took 81 s on a machine loaded by other suites.
    testTimeout: 180_000,
    hookTimeout: 60_000,
  },
});
