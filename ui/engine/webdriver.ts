// A small W3C WebDriver client over fetch for Debian's WebKitWebDriver: the driver
// started on a free loopback port with the environment its program inherits, sessions
// on it, and the few commands the walks use.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:net";

export const DRIVER_BINARY = process.env.QV_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

/** WebDriver's codes of the keys the walks press, for actions and typed text. */
export const CONTROL_KEY = "\uE009";
export const ENTER_KEY = "\uE007";
export const BACKSPACE_KEY = "\uE003";
export const END_KEY = "\uE010";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** A command the driver answered with a WebDriver error. */
export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

export interface ElementRef {
  [ELEMENT]: string;
}

async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as { port: number };
  await new Promise((done) => server.close(done));
  return port;
}

/** Parent of every running process, read from /proc. */
function parents(): Map<number, number> {
  const found = new Map<number, number>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // "pid (name) state ppid ...": the name may hold spaces and parentheses.
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      found.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

function isZombie(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

/** The processes below `pid`: its children, theirs (the web engine's helpers), and so on. */
function descendants(pid: number): number[] {
  const table = parents();
  const found: number[] = [];
  for (let i = -1; i < found.length; i++) {
    const parent = i < 0 ? pid : found[i];
    for (const [child, ppid] of table) if (ppid === parent) found.push(child);
  }
  return found;
}

async function command<T>(
  base: string,
  method: "GET" | "POST" | "DELETE",
  path: string,
  body?: unknown,
  signal?: AbortSignal,
): Promise<T> {
  const response = await fetch(base + path, {
    method,
    signal,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed: { value?: unknown };
  try {
    parsed = JSON.parse(text) as { value?: unknown };
  } catch {
    throw new WebDriverError("invalid answer", `${response.status} ${text.slice(0, 200)}`);
  }
  if (!response.ok) {
    const value = parsed.value as { error?: string; message?: string } | undefined;
    throw new WebDriverError(value?.error ?? String(response.status), value?.message ?? text.slice(0, 200));
  }
  return parsed.value as T;
}

export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
    readonly capabilities: Record<string, unknown>,
  ) {}

  private call<T>(method: "GET" | "POST" | "DELETE", path: string, body?: unknown): Promise<T> {
    return command<T>(this.base, method, `/session/${this.id}${path}`, body);
  }

  /** Runs `script` (a function body; `arguments` holds `args`) and returns its value. */
  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", "/execute/sync", { script, args });
  }

  /** Runs `script`, which ends by calling its last argument with the result. */
  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", "/execute/async", { script, args });
  }

  setTimeouts(timeouts: { script?: number; pageLoad?: number; implicit?: number }): Promise<void> {
    return this.call("POST", "/timeouts", timeouts);
  }

  findElements(using: "css selector" | "xpath", value: string): Promise<ElementRef[]> {
    return this.call<ElementRef[]>("POST", "/elements", { using, value });
  }

  click(element: ElementRef): Promise<void> {
    return this.call("POST", `/element/${element[ELEMENT]}/click`, {});
  }

  sendKeys(element: ElementRef, text: string): Promise<void> {
    return this.call("POST", `/element/${element[ELEMENT]}/value`, { text });
  }

  clear(element: ElementRef): Promise<void> {
    return this.call("POST", `/element/${element[ELEMENT]}/clear`, {});
  }

  /** Presses `keys` together in order and lets them go in reverse order. */
  async pressKeys(keys: string[]): Promise<void> {
    const actions = [
      ...keys.map((value) => ({ type: "keyDown", value })),
      ...[...keys].reverse().map((value) => ({ type: "keyUp", value })),
    ];
    await this.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.call("DELETE", "/actions");
  }

  /** Moves the mouse to the middle of `element`, as a user pointing at it. */
  async hover(element: ElementRef): Promise<void> {
    await this.pointer([{ type: "pointerMove", origin: element, x: 0, y: 0 }], false);
  }

  /** Presses the mouse at (x, y) of the viewport and lets go without moving it: a plain click. */
  async clickAt(x: number, y: number): Promise<void> {
    const actions = [
      { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ];
    await this.pointer(actions);
  }

  /** Presses the mouse at (x, y) of the viewport, moves it by (dx, dy) in steps and lets go. */
  async drag(x: number, y: number, dx: number, dy: number, steps = 10): Promise<void> {
    const moves = Array.from({ length: steps }, (_, i) => ({
      type: "pointerMove",
      origin: "viewport",
      x: Math.round(x + (dx * (i + 1)) / steps),
      y: Math.round(y + (dy * (i + 1)) / steps),
      duration: 20,
    }));
    const actions = [
      { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) },
      { type: "pointerDown", button: 0 },
      ...moves,
      { type: "pointerUp", button: 0 },
    ];
    await this.pointer(actions);
  }

  /** Performs mouse `actions` in one sequence; with `release`, lets go of what they pressed. */
  private async pointer(actions: object[], release = true): Promise<void> {
    await this.call("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }] });
    if (release) await this.call("DELETE", "/actions");
  }

  /** A PNG of the page as base64. */
  screenshot(): Promise<string> {
    return this.call<string>("GET", "/screenshot");
  }

  /**
   * Ends the session: the driver closes the program's window, which ends the program.
   * The program may end before the driver's answer, which is then an error of its own.
   */
  async end(): Promise<void> {
    await this.call("DELETE", "").catch(() => undefined);
  }
}

export interface Driver {
  /** The driver's address, e.g. http://127.0.0.1:PORT. */
  base: string;
  /** Starts `binary` with `args` and opens a session on it; `signal` gives up waiting. */
  newSession(binary: string, args?: string[], signal?: AbortSignal): Promise<Session>;
  /** The process ids of the programs the driver started and that still run. */
  programs(): number[];
  /**
   * Waits up to `timeoutMs` until every program the driver started, and the engine's
   * helper processes under it, have ended; kills the rest.
   */
  programsEnded(timeoutMs?: number): Promise<void>;
  /** Everything the driver wrote to its standard error, for failure reports. */
  log(): string;
  stop(): Promise<void>;
}

/** Starts WebKitWebDriver with `env` (which its programs inherit) and waits until it answers. */
export async function startDriver(env: NodeJS.ProcessEnv): Promise<Driver> {
  const port = await freePort();
  const child: ChildProcess = spawn(DRIVER_BINARY, [`--port=${port}`, "--host=local"], {
    env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let log = "";
  child.stderr!.setEncoding("utf8").on("data", (chunk: string) => (log = (log + chunk).slice(-20_000)));
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 15_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with status ${child.exitCode}: ${log}`);
    try {
      const status = await command<{ ready?: boolean }>(base, "GET", "/status");
      if (status.ready) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not answer on ${base}: ${log}`);
    await new Promise((done) => setTimeout(done, 50));
  }
  return {
    base,
    async newSession(binary, args = [], signal) {
      const answer = await command<{ sessionId: string; capabilities: Record<string, unknown> }>(base, "POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": { binary, args },
            // Commands never wait for the page's load event: a request that never answers
            // could hold it forever. The walks wait for signs the page leaves instead.
            pageLoadStrategy: "none",
          },
        },
      }, signal);
      return new Session(base, answer.sessionId, answer.capabilities);
    },
    programs: () => {
      const table = parents();
      return [...table].filter(([, ppid]) => ppid === child.pid).map(([pid]) => pid);
    },
    async programsEnded(timeoutMs = 10_000) {
      const pause = () => new Promise((done) => setTimeout(done, 50));
      // Known by id: the engine's helpers outlive the program briefly, no longer below the driver.
      const known = new Set(descendants(child.pid!));
      const running = () => {
        for (const pid of descendants(child.pid!)) known.add(pid);
        return [...known].filter((pid) => existsSync(`/proc/${pid}`) && !isZombie(pid));
      };
      const deadline = Date.now() + timeoutMs;
      while (running().length > 0 && Date.now() < deadline) await pause();
      for (const pid of running()) process.kill(pid, "SIGKILL");
      const reaped = Date.now() + 5_000;
      while (running().length > 0 && Date.now() < reaped) await pause();
    },
    log: () => log,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
    },
  };
}
