// A stand-in for the user's default web browser: a desktop entry for http and https
// addresses, made the default in the user's mimeapps.list, whose program appends each
// address it is given to a log file. The program's link opening reaches it the way it
// reaches a real browser.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Folders } from "./app";

const ENTRY = "qv-fake-browser.desktop";

/** Installs the fake browser for the user of `folders`; returns the path of its log. */
export function installFakeBrowser(folders: Folders): string {
  const log = join(folders.root, "browser.log");
  const script = join(folders.root, "fake-browser");
  writeFileSync(script, `#!/bin/sh\necho "$1" >> "${log}"\n`);
  chmodSync(script, 0o755);
  const applications = join(folders.dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, ENTRY),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\nNoDisplay=true\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
  );
  const config = join(folders.home, ".config");
  mkdirSync(config, { recursive: true });
  writeFileSync(
    join(config, "mimeapps.list"),
    `[Default Applications]\nx-scheme-handler/http=${ENTRY}\nx-scheme-handler/https=${ENTRY}\n`,
  );
  return log;
}

/** The addresses the fake browser was given so far, oldest first. */
export const openedAddresses = (log: string): string[] =>
  existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
