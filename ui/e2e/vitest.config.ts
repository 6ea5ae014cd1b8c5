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
    // A test's own waits are bounded (eventually); these bounds only catch a hang, and a
    // test that walks a view took close to 30 s on a machine loaded by other suites.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
