/// <reference types="vitest" />
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// The host-service clients are loaded with import() on first use, each as a chunk of its
// own. No view imports the dialog client yet, so its chunk is emitted explicitly, as one
// loaded after the main script: it imports the bridge back from the main script, and a
// view's later import() resolves to this same chunk.
function dialogChunk(): Plugin {
  return {
    name: "quorvanel-dialog-chunk",
    apply: "build",
    buildStart() {
      this.emitFile({
        type: "chunk",
        id: here("platform/dialog.ts"),
        name: "dialog",
        implicitlyLoadedAfterOneOf: [here("main.tsx")],
        preserveSignature: "exports-only",
      });
    },
  };
}

// The build output is the folder the native program embeds (config/build.cmake).
export default defineConfig({
  plugins: [react(), dialogChunk()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
  },
  test: {
    environment: "jsdom",
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "e2e/**"],
    passWithNoTests: true,
  },
});
