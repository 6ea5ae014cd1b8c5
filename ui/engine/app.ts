// The real program in WebKitGTK for the walks: the test build that allows WebDriver,
// started by its own WebKitWebDriver on fresh home and data folders, and the steps a
// walk takes through it as a user would, checked against the real database and files.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, isAbsolute, join, resolve } from "node:path";
import { promisify } from "node:util";
import { SETTINGS_FILE, SETTINGS_KEY } from "../stores/app";
import { VIEW_HEADINGS } from "../tests/view-headings";
import { CONTROL_KEY, startDriver, type Driver, type ElementRef, type Session } from "./webdriver";

const BUILD = resolve(__dirname, "../../build");
/** The test build of the program (tests/desktop/gtk/webdriver_app.cpp). */
export const APP_BINARY = process.env.QV_WEBDRIVER_APP ?? join(BUILD, "tests/desktop/gtk/qv_webdriver_app");
/** The shipped program, which must refuse a WebDriver session. */
export const PROGRAM_BINARY = process.env.QV_PROGRAM ?? join(BUILD, "app/quorvanel");
/** Where a failed walk's screenshot and page problems are kept. */
export const REPORT_DIR = process.env.QV_WEBDRIVER_REPORT ?? join(BUILD, "webdriver-report");

export const IDENTIFIER = "com.quorvanel.app";
export const WINDOW_TITLE = "Quorvanel";
export const VIEW_LABELS = ["Dashboard", "Notes", "Write", "Search", "Focus", "Graph"] as const;
export type ViewLabel = (typeof VIEW_LABELS)[number];

/** Every wait is bounded; generous for a loaded 2-core machine. */
const WAIT_MS = 20_000;
/** A view's opening, on a machine loaded by other suites. */
const VIEW_WAIT_MS = 45_000;
const HEADING_OF = Object.fromEntries(VIEW_HEADINGS) as Record<ViewLabel, string>;

// What the main area shows: its one view's heading, or what it shows instead. The opacity
// is told, not required: on a machine loaded by other suites the engine was seen holding a
// view's fade-in at 0 for the 45 s of the wait, and finishing it for the next screenshot.
const SHOWN_VIEW = `
const views = [...document.querySelector("main").children];
if (views.length !== 1) return views.length + " views";
const heading = views[0].querySelector("h1");
return (heading ? JSON.stringify(heading.textContent.trim()) : "no heading") + " at opacity " + getComputedStyle(views[0]).opacity;
`;

/** `value` as an SQL text literal, for the walks' own queries of the database. */
export const sqlText = (value: string) => `'${value.replace(/'/g, "''")}'`;

const run = promisify(execFile);

/** The folders of one user: the program sees `home` as HOME and `dataHome` as XDG_DATA_HOME. */
export interface Folders {
  root: string;
  home: string;
  dataHome: string;
  /** The per-user application folder: settings.json, graph positions, quorvanel.db. */
  appData: string;
  database: string;
}

export interface StartOptions {
  /** Saved as the settings in settings.json before the program starts. */
  settings?: Record<string, unknown>;
  /** Prepares the folders before the program starts. */
  prepare?: (folders: Folders) => void;
  /** The program to start; the test build unless given. */
  binary?: string;
}

/** A bridge call's outcome as the page saw it. */
export type BridgeAnswer<T = unknown> = { ok: true; value: T } | { ok: false; error: unknown };

/** Apps still open, closed (with a screenshot when the walk failed) by setup.ts. */
export const openApps = new Set<App>();

/** A bounded wait for `probe` to give something truthy; the last value or error is in the failure. */
export async function waitFor<T>(what: string, probe: () => T | Promise<T>, timeout = WAIT_MS): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeout;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value as NonNullable<T>;
      last = value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last: ${String(last)}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

/** Fresh folders for one user, prepared as `options` say. */
export function newFolders(options: StartOptions = {}): Folders {
  const root = mkdtempSync(join(tmpdir(), "qv-engine-"));
  const home = join(root, "home");
  const dataHome = join(home, ".local", "share");
  const appData = join(dataHome, IDENTIFIER);
  const folders = { root, home, dataHome, appData, database: join(appData, "quorvanel.db") };
  mkdirSync(appData, { recursive: true });
  if (options.settings)
    writeFileSync(join(appData, SETTINGS_FILE), JSON.stringify({ [SETTINGS_KEY]: options.settings }));
  options.prepare?.(folders);
  return folders;
}

export function removeFolders(folders: Folders): void {
  // The web process may still be writing its caches for a moment after the program ends.
  rmSync(folders.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

/**
 * A driver whose programs see `folders` as their user's: it passes its environment on.
 * The run's cache folder (the graphics drivers' compiled shaders) is shared by all walks
 * when the runner gives one: it holds no data of the program's.
 */
export function startDriverFor(folders: Folders): Promise<Driver> {
  return startDriver({
    ...process.env,
    HOME: folders.home,
    XDG_DATA_HOME: folders.dataHome,
    XDG_CONFIG_HOME: join(folders.home, ".config"),
    XDG_CACHE_HOME: process.env.XDG_CACHE_HOME ?? join(folders.home, ".cache"),
  });
}

/** Rows of `query` from a database file, read with SQLite itself; fails while there is no file. */
export async function readRows<T = Record<string, unknown>>(database: string, query: string): Promise<T[]> {
  // SQLite would make an empty file, which the program would then find instead of making its own.
  if (!existsSync(database)) throw new Error(`no database yet at ${database}`);
  const { stdout } = await run("sqlite3", ["-json", "-cmd", ".timeout 5000", database, query]);
  return stdout.trim() ? (JSON.parse(stdout) as T[]) : [];
}

/** A report file's name for any text: letters, digits, dots, dashes and underscores. */
export const reportName = (text: string) => text.replace(/[^A-Za-z0-9._-]+/g, "-").slice(0, 120);

/** An XPath string literal for any text. */
export function xpathText(text: string): string {
  if (!text.includes('"')) return `"${text}"`;
  return `concat(${text
    .split('"')
    .map((part) => `"${part}"`)
    .join(`, '"', `)})`;
}

export class App {
  private constructor(
    private readonly driver: Driver,
    public session: Session,
    readonly folders: Folders,
    private readonly binary: string,
  ) {}

  static async start(options: StartOptions = {}): Promise<App> {
    const folders = newFolders(options);
    const driver = await startDriverFor(folders);
    const binary = options.binary ?? APP_BINARY;
    let session: Session;
    try {
      session = await driver.newSession(binary);
    } catch (error) {
      await driver.programsEnded();
      await driver.stop();
      removeFolders(folders);
      throw error;
    }
    const app = new App(driver, session, folders, binary);
    openApps.add(app);
    await app.ready();
    return app;
  }

  /** Waits for the frame: the sidebar's six entries rendered by the page's script. */
  async ready(): Promise<void> {
    await this.session.setTimeouts({ script: 150_000 });
    await waitFor("the sidebar", () =>
      this.run<boolean>(`return document.querySelectorAll("nav button").length === ${VIEW_LABELS.length}`),
    );
  }

  /** Reloads the page with the reload key, as a user does, and waits for the new page's frame. */
  async reload(): Promise<void> {
    // A mark on the page that only this load of it carries.
    await this.run("document.documentElement.dataset.walkReload = '1'");
    await this.pressKeys([CONTROL_KEY, "r"]);
    await waitFor("the page to reload", () => this.run<boolean>("return !document.documentElement.dataset.walkReload"));
    await this.ready();
  }

  /** Ends the program and starts it again on the same folders, after `whileDown` when given. */
  async restart(whileDown?: () => void | Promise<void>): Promise<void> {
    await this.session.end();
    await this.driver.programsEnded();
    await whileDown?.();
    this.session = await this.driver.newSession(this.binary);
    await this.ready();
  }

  /** Runs `script` (a function body with `arguments`) in the page. */
  run<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.session.execute<T>(script, args);
  }

  /** Runs `script`, which calls `done` (its last argument) with the result. */
  runAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.session.executeAsync<T>(`const done = arguments[arguments.length - 1];\n${script}`, args);
  }

  /** A call through the page's bridge, as the web UI makes it. */
  invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<BridgeAnswer<T>> {
    return this.runAsync<BridgeAnswer<T>>(
      `window.__qvBridge.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      cmd,
      args,
    );
  }

  /** The first visible element matching an XPath or CSS selector, once there is one. */
  async find(using: "css selector" | "xpath", value: string, timeout = WAIT_MS): Promise<ElementRef> {
    return waitFor(
      `${using} ${value}`,
      async () => {
        for (const element of await this.session.findElements(using, value))
          if (await this.run<boolean>("return arguments[0].getClientRects().length > 0", element)) return element;
        return null;
      },
      timeout,
    );
  }

  /** Clicks the button (or, failing that, any element) whose text is `text`. */
  async clickText(text: string): Promise<void> {
    const literal = xpathText(text);
    await this.session.click(
      await this.find("xpath", `//button[normalize-space(.)=${literal}] | //*[not(self::button)][normalize-space(text())=${literal}]`),
    );
  }

  /** Opens one of the six views the way a user does: its entry in the sidebar. */
  /** Opens a view through the sidebar and waits until the main area shows its heading alone. */
  async openView(label: ViewLabel): Promise<void> {
    await this.session.click(await this.find("xpath", `//nav//button[normalize-space(.)=${xpathText(label)}]`));
    const heading = JSON.stringify(HEADING_OF[label]);
    await waitFor(`the view ${heading}`, async () => {
      const shown = await this.run<string>(SHOWN_VIEW);
      if (!shown.startsWith(`${heading} at`)) throw new Error(`the main area shows ${shown}`);
      return true;
    }, VIEW_WAIT_MS);
  }

  /** Types into the field matching a CSS selector (an input, a text area, an editable element). */
  async type(selector: string, text: string, options: { clear?: boolean } = {}): Promise<void> {
    const field = await this.find("css selector", selector);
    if (options.clear) await this.session.clear(field);
    await this.session.sendKeys(field, text);
  }

  /** Drags the element matching a CSS selector by (dx, dy) with the mouse. */
  async drag(selector: string, dx: number, dy: number): Promise<void> {
    const element = await this.find("css selector", selector);
    const [x, y] = await this.run<number[]>(
      "const r = arguments[0].getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]",
      element,
    );
    await this.session.drag(x, y, dx, dy);
  }

  /** Points the mouse at the element matching a CSS selector, or at `element`. */
  async hover(target: string | ElementRef): Promise<void> {
    await this.session.hover(typeof target === "string" ? await this.find("css selector", target) : target);
  }

  /** Presses keys together, e.g. [CONTROL_KEY, "r"]. */
  pressKeys(keys: string[]): Promise<void> {
    return this.session.pressKeys(keys);
  }

  /**
   * Presses keys through the X server into the program's window, one after the other, as
   * a keyboard does: events the engine names its own way, where WebDriver's key actions
   * are named as the action says. Keys are xdotool's names, e.g. "shift+Tab", "Return".
   */
  async pressRealKeys(...keys: string[]): Promise<void> {
    const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${WINDOW_TITLE}$`]);
    await run("xdotool", ["windowactivate", "--sync", stdout.split("\n")[0]]);
    // Not chained to the commands above: in a chain xdotool sends the keys to the found
    // window as events of its own making, which GTK drops, rather than through the server.
    await run("xdotool", ["key", "--clearmodifiers", "--delay", "100", ...keys]);
  }

  /** The toast's message, once one is shown. */
  toast(): Promise<string> {
    return waitFor("a toast", () =>
      this.run<string>(`return document.querySelector('[role="status"]')?.textContent?.trim() ?? ""`),
    );
  }

  /** Waits until the toast says `message` (an earlier toast may still be showing). */
  toastSays(message: string): Promise<boolean> {
    return waitFor(`the toast "${message}"`, async () => (await this.toast()) === message);
  }

  /**
   * Waits until no dialog is left on the page. Dialogs fade out before they go, and under a
   * busy X server without a GPU the engine's fades may take seconds.
   */
  noDialog(): Promise<boolean> {
    return waitFor("the dialog to close", () => this.run<boolean>(`return !document.querySelector('[role="dialog"]')`));
  }

  /**
   * The file the settings dialog's export reported once its line under the export
   * buttons names one other than `previous`.
   */
  async exportedFile(previous: string | null = null): Promise<string> {
    const message = await waitFor("the export message", async () => {
      const text = await this.run<string>(
        `return [...document.querySelectorAll("[role=dialog] p")].map((p) => p.textContent).find((t) => t.startsWith("Export")) ?? ""`,
      );
      return text.startsWith("Exported to ") && !text.includes(previous ?? "\0") ? text : "";
    });
    const match = /^Exported to (.+) \((\d+\.\d) KB\)$/.exec(message);
    if (!match) throw new Error(`the export message is not of the expected form: ${message}`);
    return match[1];
  }

  /** The page's visible text. */
  text(): Promise<string> {
    return this.run<string>("return document.body.innerText");
  }

  /** What went wrong in the page since it loaded: uncaught errors, rejections, console errors. */
  problems(): Promise<string[]> {
    return this.run<string[]>("return window.__qvPageProblems ? [...window.__qvPageProblems] : ['no problem probe']");
  }

  /** Rows of `query` from the program's real database, read with SQLite itself. */
  sql<T = Record<string, unknown>>(query: string): Promise<T[]> {
    return readRows<T>(this.folders.database, query);
  }

  /** A file the program wrote: a path inside the home folder, or an absolute one. */
  readFile(path: string): string {
    return readFileSync(isAbsolute(path) ? path : join(this.folders.home, path), "utf8");
  }

  /**
   * Keeps the page's problems and the driver's log (NAME.txt) and a screenshot (NAME.png)
   * under REPORT_DIR; returns the screenshot's path, or the text's when the page is gone.
   * The screenshot waits (at most 2 s) for the page's finite animations, such as a view's
   * fade-in, and two frames more, so it shows what the user sees once the page is still.
   */
  async keepReport(name: string): Promise<string> {
    const base = join(REPORT_DIR, reportName(name));
    mkdirSync(REPORT_DIR, { recursive: true });
    const problems = await this.problems().catch((error: unknown) => [`(page unreachable: ${String(error)})`]);
    writeFileSync(`${base}.txt`, [...problems, "--- driver ---", this.driver.log()].join("\n"));
    return (await this.keepScreenshot(`${base}.png`)) ? `${base}.png` : `${base}.txt`;
  }

  /**
   * Keeps a screenshot of what the user sees once the page is still (as keepReport) at
   * `path`; false when the page gave none.
   */
  async keepScreenshot(path: string): Promise<boolean> {
    await this.runAsync(SETTLE_SCRIPT).catch(() => undefined);
    mkdirSync(dirname(path), { recursive: true });
    try {
      writeFileSync(path, Buffer.from(await this.session.screenshot(), "base64"));
      return true;
    } catch {
      return false;
    }
  }

  /** Closes the window as a user does, through the window manager, and waits for the program to end. */
  async closeWindow(): Promise<void> {
    await run("wmctrl", ["-c", WINDOW_TITLE]);
    await this.driver.programsEnded();
  }

  /** Ends the program and the driver and removes the folders. */
  async close(): Promise<void> {
    openApps.delete(this);
    await this.session.end();
    await this.driver.programsEnded();
    await this.driver.stop();
    removeFolders(this.folders);
  }
}

// Endless animations (the canvas's moving edges) never finish, so only finite ones are awaited.
const SETTLE_SCRIPT = `
const finite = document.getAnimations().filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity);
const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => done(null)));
Promise.race([Promise.all(finite.map((a) => a.finished.catch(() => null))), new Promise((r) => setTimeout(r, 2000))]).then(frames);
`;

/** Starts the program on fresh folders and waits until its frame is shown. */
export const startApp = (options?: StartOptions) => App.start(options);
