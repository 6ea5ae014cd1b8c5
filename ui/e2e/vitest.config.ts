// The browser tests: the built web UI in Debian's Chromium against the development
// host. Run through scripts/test-browser, which gives them a loopback-only network.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: fileURLToPath(new URL(".", import.meta.url)),
    include: ["**/*.test.ts"],
    environment: "node",
    // Each file runs its own Chromium and development host: more than two at a time only
    // starve each other on a machine of two cores (which may report more processors).
    maxWorkers: 2,
    minWorkers: 1,
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
