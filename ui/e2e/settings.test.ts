// The settings dialog in Chromium against the development host: fields stored in the
// real settings.json, the theme, the connection test against a fake model server, the
// two exports into the host's home folder and the privacy link.
import { afterEach, describe, expect, it } from "vitest";
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page, Route } from "playwright-core";
import type { Devhost } from "../tests/devhost";
import { startFakeModel, type FakeModel } from "../tests/fake-model";
import { DEFAULT_SETTINGS } from "../stores/app";
import { WELCOME_CONTENT } from "../notes/new-notes";
import { appSessions, type SessionOptions } from "./session";
import { gate } from "../tests/gate";
import { eventually } from "./browser";
import { skipWithoutRoot, smallDisks } from "../tests/small-disk";

const start = appSessions();
// After the sessions' hooks, so a test's disk is unmounted before its folders go.
const mountSmallDisk = smallDisks();
const noRoot = skipWithoutRoot("the full-disk case of the settings dialog");

let model: FakeModel | null = null;
afterEach(async () => {
  await model?.close();
  model = null;
});

async function openSettings(options: SessionOptions = {}) {
  const session = await start(options);
  await session.page.getByRole("button", { name: "Settings", exact: true }).click();
  await session.page.getByRole("dialog", { name: "Settings" }).waitFor();
  return session;
}

const dialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });
const savedSettings = (host: Devhost) => () => {
  try {
    return JSON.parse(readFileSync(join(host.dataDir, "settings.json"), "utf8")).settings;
  } catch {
    return null;
  }
};
const numberField = (page: Page, label: "Focus Duration" | "Short Break") => dialog(page).getByLabel(label);
const close = (page: Page) => dialog(page).getByRole("button", { name: "Close" }).click();
const reopen = async (page: Page) => {
  await close(page);
  await dialog(page).waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  await dialog(page).waitFor();
};
const exportsIn = (host: Devhost) => readdirSync(join(host.home, "QuorvanelExports")).sort();

/** The command and arguments of a bridge call the page makes. */
const bridgeCall = (route: Route) =>
  JSON.parse(route.request().postData() ?? "{}") as { cmd?: string; args?: { value?: Record<string, unknown> } };

/** How long a test gives the page to make a write it must not make yet, before it releases a held answer. */
const GRACE_MS = 1_000;

describe("settings dialog", () => {
  it.each([
    ["Focus Duration", "focusDuration", "0", 25],
    ["Focus Duration", "focusDuration", "", 25],
    ["Focus Duration", "focusDuration", "40", 40],
    ["Focus Duration", "focusDuration", "-3", -3],
    ["Short Break", "shortBreakDuration", "0", 5],
    ["Short Break", "shortBreakDuration", "12", 12],
  ] as const)("%s (%s) typed as %j stores %d and shows it once left", async (label, key, typed, stored) => {
    const { page, host } = await openSettings({ settings: { focusDuration: 30, shortBreakDuration: 7 } });
    await numberField(page, label).fill(typed);
    await eventually(() => savedSettings(host)()?.[key]).toBe(stored);
    await numberField(page, label).blur();
    await eventually(() => numberField(page, label).inputValue()).toBe(String(stored));
  });

  it.each([
    ["50", 50],
    ["-3", -3],
  ] as const)("Focus Duration retyped key by key as %j stores %d, showing the keys until the field is left", async (typed, stored) => {
    const { page, host } = await openSettings();
    const field = numberField(page, "Focus Duration");
    expect(await field.inputValue()).toBe("25");
    await field.focus();
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Backspace");
    expect(await field.inputValue()).toBe("");
    await page.keyboard.type(typed);
    await eventually(() => savedSettings(host)()?.focusDuration).toBe(stored);
    expect(await field.inputValue()).toBe(typed);
    await field.blur();
    expect(await field.inputValue()).toBe(String(stored));
  });

  it("stores the endpoint and model as typed, an empty endpoint too, and tests it as stored", async () => {
    const { page, host } = await openSettings();
    const endpoint = dialog(page).getByLabel("Endpoint");
    await endpoint.fill("");
    await dialog(page).getByLabel("Model").fill(" my-model ");
    await eventually(savedSettings(host)).toEqual({ ...DEFAULT_SETTINGS, ollamaEndpoint: "", ollamaModel: " my-model " });
    await dialog(page).getByRole("button", { name: "Test Connection" }).click();
    await dialog(page).getByText("Not found").waitFor();
    expect(await endpoint.inputValue()).toBe("");
  });

  it.each([
    ["the host has answered the read before the change reaches it", "answer"],
    ["the host reads after the change has reached it", "request"],
  ] as const)(
    "keeps a model typed before the saved settings arrive, and every saved value it did not touch: %s",
    async (_when, held) => {
      const { page, host } = await start({
        load: false,
        settings: { theme: "light", ollamaModel: "saved-model", focusDuration: 40 },
      });
      const read = gate();
      const release = gate();
      const written = gate();
      await page.route("**/__bridge", async (route) => {
        const { cmd } = bridgeCall(route);
        if (cmd === "plugin:store|set") written.open();
        if (cmd !== "plugin:store|get") return route.continue();
        read.open();
        if (held === "request") {
          await release.opened;
          return route.continue();
        }
        const response = await route.fetch();
        await release.opened;
        await route.fulfill({ response });
      });
      await page.goto(host.url);
      await read.opened;
      await page.getByRole("button", { name: "Settings", exact: true }).click();
      await dialog(page).getByLabel("Model").fill("mistral");
      await Promise.race([written.opened, page.waitForTimeout(GRACE_MS)]);
      release.open();

      await eventually(() => page.evaluate(() => document.documentElement.classList.contains("light"))).toBe(true);
      await eventually(savedSettings(host)).toEqual({
        ...DEFAULT_SETTINGS,
        theme: "light",
        ollamaModel: "mistral",
        focusDuration: 40,
      });
      expect(await dialog(page).getByLabel("Model").inputValue()).toBe("mistral");
      expect(await numberField(page, "Focus Duration").inputValue()).toBe("40");
    },
  );

  it("stores the last of two edits when the host answers the first one's write late", async () => {
    const { page, host } = await start();
    const release = gate();
    let loads = 0;
    await page.route("**/__bridge", async (route) => {
      const { cmd, args } = bridgeCall(route);
      if (cmd === "plugin:store|load" && loads++ === 0) {
        const response = await route.fetch();
        await Promise.race([release.opened, page.waitForTimeout(GRACE_MS)]);
        return route.fulfill({ response });
      }
      if (cmd === "plugin:store|set" && args?.value?.ollamaModel === "my-model") {
        const response = await route.fetch();
        await route.fulfill({ response });
        return release.open();
      }
      await route.continue();
    });
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await dialog(page).getByLabel("Endpoint").fill("");
    await dialog(page).getByLabel("Model").fill("my-model");
    await eventually(savedSettings(host)).toEqual({ ...DEFAULT_SETTINGS, ollamaEndpoint: "", ollamaModel: "my-model" });
    // The first write, released late, must not land after the last one.
    await page.waitForTimeout(GRACE_MS);
    expect(savedSettings(host)()).toEqual({ ...DEFAULT_SETTINGS, ollamaEndpoint: "", ollamaModel: "my-model" });
  });

  it("reports \"Connected\" and \"Not found\" from the fake model server and keeps the last result", async () => {
    model = await startFakeModel();
    const { page } = await openSettings({ settings: { ollamaEndpoint: "" } });
    const test = dialog(page).getByRole("button", { name: "Test Connection" });
    await dialog(page).getByLabel("Endpoint").fill(model.endpoint);
    await test.click();
    await dialog(page).getByText("Connected").waitFor();
    expect(model.requests.map((r) => `${r.method} ${r.path}`)).toEqual(["GET /api/tags"]);

    await dialog(page).getByLabel("Endpoint").fill(`${model.endpoint}/elsewhere`);
    await reopen(page);
    expect(await dialog(page).getByText("Connected").count()).toBe(1);

    model.respond(() => ({ status: 404 }));
    await test.click();
    await dialog(page).getByText("Not found").waitFor();
    expect(await dialog(page).getByText("Connected").count()).toBe(0);
    expect(model.requests.at(-1)?.path).toBe("/elsewhere/api/tags");
  });

  it.each([
    ["a hotkey that is an object", { hotkey: { key: "C", ctrl: true } }],
    ["a theme that is a number", { theme: 7 }],
    ["lengths that are texts", { focusDuration: "30", shortBreakDuration: "five" }],
  ])("shows and uses the defaults for %s, and keeps the saved values until they are changed", async (_name, saved) => {
    const { page, host } = await openSettings({ settings: saved });
    expect(await dialog(page).locator("kbd").textContent()).toBe("Ctrl+Shift+C");
    expect(await dialog(page).locator('[aria-pressed="true"]').allTextContents()).toEqual(["Dark"]);
    expect(await numberField(page, "Focus Duration").inputValue()).toBe("25");
    expect(await numberField(page, "Short Break").inputValue()).toBe("5");
    expect(await page.evaluate(() => document.documentElement.classList.contains("light"))).toBe(false);

    // Written back merged at start-up, with the saved values as they were.
    await eventually(() => Object.keys(savedSettings(host)() ?? {}).length).toBe(Object.keys(DEFAULT_SETTINGS).length);
    expect(savedSettings(host)()).toEqual({ ...DEFAULT_SETTINGS, ...saved });
    await dialog(page).getByRole("button", { name: "Light" }).click();
    await eventually(savedSettings(host)).toEqual({ ...DEFAULT_SETTINGS, ...saved, theme: "light" });
  });

  /** Tells once, in the destructive colours, that the theme could not be stored, and raises no unhandled rejection. */
  async function expectThemeNotStored(page: Page, reason: RegExp) {
    const rejections: string[] = [];
    page.on("console", (message) => {
      if (message.text().startsWith("Unhandled rejection:")) rejections.push(message.text());
    });
    const told = page.getByRole("status").filter({ hasText: /^Could not store the setting: / });
    await dialog(page).getByRole("button", { name: "Light" }).click();
    await told.waitFor();
    expect(await told.textContent()).toMatch(reason);
    // The destructive colours of the palette now shown (the light one: the theme changed).
    expect(await told.getAttribute("class")).toMatch(/(^| )text-destructive( |$)/);
    expect(await told.getAttribute("class")).toContain("bg-destructive/20");
    // The change is in force on screen all the same.
    expect(await page.evaluate(() => document.documentElement.classList.contains("light"))).toBe(true);

    // The same failure again, once the first toast has gone, is not told twice.
    await told.waitFor({ state: "detached" });
    await dialog(page).getByRole("button", { name: "Dark" }).click();
    await page.waitForTimeout(GRACE_MS + 500);
    expect(await page.getByRole("status").count()).toBe(0);
    expect(rejections).toEqual([]);
  }

  it("tells once that a setting could not be stored while settings.json cannot be used", async () => {
    // Nothing can be read from it either, so the page is loaded without waiting for that read.
    const { page, host } = await start({ load: false, prepare: (dataDir) => mkdirSync(join(dataDir, "settings.json")) });
    await page.goto(host.url);
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await dialog(page).waitFor();
    await expectThemeNotStored(page, /settings\.json/);
  });

  // Needs root: the data folder is a small disk of its own.
  it.skipIf(noRoot)("tells once that a setting could not be stored on a full disk", async () => {
    let fill = () => {};
    const { page, host } = await openSettings({
      prepare: (dataDir) => {
        const disk = mountSmallDisk(dataDir, "2m");
        fill = () => disk.fill();
      },
    });
    await eventually(() => host.sql("SELECT id FROM notes").then((rows) => rows.length)).toBe(1);
    fill();
    await expectThemeNotStored(page, /No space left on device/);
  });

  it("applies and stores a theme at once and marks its button", async () => {
    const { page, host } = await openSettings();
    const pressed = () => dialog(page).locator('[aria-pressed="true"]').allTextContents();
    expect(await pressed()).toEqual(["Dark"]);
    await dialog(page).getByRole("button", { name: "Light" }).click();
    await eventually(() => page.evaluate(() => document.documentElement.classList.contains("light"))).toBe(true);
    expect(await pressed()).toEqual(["Light"]);
    await eventually(() => savedSettings(host)()?.theme).toBe("light");
    await dialog(page).getByRole("button", { name: "Dark" }).click();
    await eventually(() => page.evaluate(() => document.documentElement.classList.contains("light"))).toBe(false);
    await eventually(() => savedSettings(host)()?.theme).toBe("dark");
  });

  it("exports Markdown and JSON into the home folder and reports each file with its size", async () => {
    const { page, host } = await openSettings();
    await eventually(() => host.sql("SELECT id FROM notes").then((rows) => rows.length)).toBe(1);
    const message = dialog(page).getByText(/^Exported to /);

    await dialog(page).getByRole("button", { name: "Export Markdown" }).click();
    await message.waitFor();
    const [markdown] = exportsIn(host);
    expect(markdown).toMatch(/^quorvanel_export_\d{8}_\d{6}\.md$/);
    const markdownPath = join(host.home, "QuorvanelExports", markdown);
    const kb = (path: string) => (statSync(path).size / 1024).toFixed(1);
    expect(await message.textContent()).toBe(`Exported to ${markdownPath} (${kb(markdownPath)} KB)`);
    expect(readFileSync(markdownPath, "utf8")).toContain("Welcome to Quorvanel!");

    await reopen(page);
    expect(await message.textContent()).toBe(`Exported to ${markdownPath} (${kb(markdownPath)} KB)`);

    await dialog(page).getByRole("button", { name: "Export JSON" }).click();
    // Counted once the page reports it: while the export writes, its temporary file lies beside.
    await eventually(() => message.textContent()).toMatch(/\.json \(/);
    expect(exportsIn(host)).toHaveLength(2);
    const json = exportsIn(host).find((name) => name.endsWith(".json"))!;
    const jsonPath = join(host.home, "QuorvanelExports", json);
    await eventually(() => message.textContent()).toBe(`Exported to ${jsonPath} (${kb(jsonPath)} KB)`);
    const exported = JSON.parse(readFileSync(jsonPath, "utf8"));
    expect(exported.map((n: { content: string }) => n.content)).toEqual([WELCOME_CONTENT]);
  });

  it("keeps both export buttons at \"Exporting...\" and the test button spinning, all disabled, while their calls run", async () => {
    const { page } = await openSettings();
    const { open: release, opened: held } = gate();
    const calls: string[] = [];
    await page.route("**/__bridge", async (route) => {
      const { cmd } = JSON.parse(route.request().postData() ?? "{}") as { cmd?: string };
      if (cmd === "export_notes" || cmd === "check_ollama") {
        calls.push(cmd);
        await held;
      }
      await route.continue();
    });
    await dialog(page).getByRole("button", { name: "Export JSON" }).click();
    await dialog(page).getByRole("button", { name: "Test Connection" }).click();
    const exporting = dialog(page).getByRole("button", { name: "Exporting..." });
    await eventually(() => exporting.count()).toBe(2);
    expect([await exporting.nth(0).isDisabled(), await exporting.nth(1).isDisabled()]).toEqual([true, true]);
    const test = dialog(page).getByRole("button", { name: "Test Connection" });
    expect(await test.isDisabled()).toBe(true);
    expect(await test.locator(".animate-spin").count()).toBe(1);
    expect(calls).toEqual(["export_notes", "check_ollama"]);

    release();
    await dialog(page).getByText(/^Exported to /).waitFor();
    // Nothing answers on the default address inside the test's network.
    await dialog(page).getByText("Not found").waitFor();
    expect(await dialog(page).getByRole("button", { name: "Export Markdown" }).isEnabled()).toBe(true);
    expect(await test.isEnabled()).toBe(true);
    expect(calls).toEqual(["export_notes", "check_ollama"]);
  });

  it("shows the command's error text when an export fails", async () => {
    const { page, host } = await openSettings();
    // A file where the export folder belongs makes every export fail.
    writeFileSync(join(host.home, "QuorvanelExports"), "");
    const reason = await host.call("export_notes", { format: "json", notesJson: "[]" }).catch((e: string) => e);
    expect(typeof reason).toBe("string");
    await dialog(page).getByRole("button", { name: "Export JSON" }).click();
    await dialog(page).getByText(`Export failed: ${reason}`, { exact: true }).waitFor();
    expect(await dialog(page).getByRole("button", { name: "Export JSON" }).isEnabled()).toBe(true);
  });

  it("opens the download page through the link-opening service, not in a window of its own", async () => {
    const { page } = await openSettings();
    const opened = page.waitForRequest(
      (r) => r.url().endsWith("/__bridge") && (r.postData() ?? "").includes("plugin:shell|open"),
    );
    await dialog(page).getByRole("link", { name: "Download Ollama →" }).click();
    expect(JSON.parse((await opened).postData()!)).toMatchObject({
      cmd: "plugin:shell|open",
      args: { path: "https://ollama.com/download" },
    });
    expect(page.context().pages()).toHaveLength(1);
  });

  it("closes by the backdrop and the close button, not by a click inside", async () => {
    const { page } = await openSettings();
    await dialog(page).getByText("Quick Capture").click();
    expect(await dialog(page).count()).toBe(1);
    expect(await dialog(page).locator("kbd").textContent()).toBe("Ctrl+Shift+C");
    await page.mouse.click(5, 5);
    await dialog(page).waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await close(page);
    await dialog(page).waitFor({ state: "detached" });
  });
});
