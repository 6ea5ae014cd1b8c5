// The development host's bridge script in Chromium: an argument reaches the host and its
// answer comes back as the page sent it, whether the call goes up as text or, when long,
// from a Blob; a refused call rejects with the host's error text either way.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { appSessions } from "./session";

const start = appSessions();

// Quotes, escapes, line breaks, other scripts and an astral character; a lone surrogate
// ends the text, which JSON.stringify sends escaped and the host reads as U+FFFD.
const PIECE = 'plain "quoted" back\\slash\nline café 中文 😀 \u{1D11E} ';
const SIZES = [
  ["short", 1],
  ["long", 4_000], // 128 Ki characters, past the Blob threshold
] as const;

const invoke = (page: Page, cmd: string, args: Record<string, unknown>) =>
  page.evaluate(
    ([cmd, args]) =>
      window.__qvBridge!.invoke(cmd, args).then(
        (value) => ({ value }),
        (error) => ({ error }),
      ),
    [cmd, args] as const,
  );

describe("the development host's bridge", () => {
  it.each(SIZES)("carries a %s argument there and back", async (_, repeat) => {
    const { page } = await start();
    const text = PIECE.repeat(repeat);
    await invoke(page, "plugin:sql|load", { db: "sqlite:quorvanel.db" });
    const answer = await invoke(page, "plugin:sql|select", {
      db: "sqlite:quorvanel.db",
      query: "SELECT $1 AS text",
      values: [text + "\uD800"],
    });
    expect(answer).toEqual({ value: [{ text: text + "\uFFFD" }] });
  });

  it.each(SIZES)("rejects a %s call to an unknown command with the host's text", async (_, repeat) => {
    const { page } = await start();
    const answer = await invoke(page, "no_such_command", { text: PIECE.repeat(repeat) });
    expect(answer).toEqual({ error: "Unknown command: no_such_command" });
  });

  it("rejects a call whose arguments cannot become JSON, as it rejects any other", async () => {
    const { page } = await start();
    const seen = await page.evaluate(() => {
      const cyclic: Record<string, unknown> = {};
      cyclic.self = cyclic;
      const calls: [string, Record<string, unknown>][] = [
        ["cyclic", { value: cyclic }],
        ["bigint", { value: BigInt(1) }],
      ];
      return Promise.all(
        calls.map(([name, args]) => {
          let sent: Promise<unknown>;
          try {
            sent = window.__qvBridge!.invoke("get_app_version", args);
          } catch (error) {
            return { name, thrown: String(error) };
          }
          return sent.then(
            (value) => ({ name, value }),
            (error: unknown) => ({ name, rejected: typeof error }),
          );
        }),
      );
    });
    expect(seen).toEqual([
      { name: "cyclic", rejected: "string" },
      { name: "bigint", rejected: "string" },
    ]);
    expect(await invoke(page, "get_app_version", {})).toEqual({ value: "1.0.0" });
  });
});
