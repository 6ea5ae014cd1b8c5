// Runs the real development host for tests: a fresh process on a free loopback port
// with its own data and home folders (started by devhost-process.mjs, which the
// benchmarks share), and calls into it over its bridge endpoint the way the page's
// injected bridge script does.
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchDevhost } from "./devhost-process.mjs";

/** The development host binary: $QV_DEVHOST, else the one of the default build. */
export const DEVHOST_BINARY =
  process.env.QV_DEVHOST ?? resolve(__dirname, "../../build/platform/devhost/quorvanel-devhost");

export const haveDevhost = existsSync(DEVHOST_BINARY);

/** In CI and under `make test` every suite runs: a missing piece fails the run. */
export const mustRunAll = process.env.CI === "true" || process.env.QV_REQUIRE_ALL === "1";

/**
 * Whether the suites of a file that need the development host are to be skipped: only
 * when it is missing outside CI and `make test`, with a warning. Where every suite must
 * run, a missing host throws, which fails the file.
 */
export function skipWithoutDevhost(suites: string): boolean {
  if (haveDevhost) return false;
  const why = `${suites}: no development host at ${DEVHOST_BINARY} (it is built with the native program)`;
  if (mustRunAll) throw new Error(why);
  console.warn(`${why}; skipped`);
  return true;
}

export interface Devhost {
  /** The page address, token included. */
  url: string;
  origin: string;
  token: string;
  /** Stands for the per-user application folder. */
  dataDir: string;
  /** Stands for the user's home folder (exports land in its QuorvanelExports). */
  home: string;
  /** Calls a command; resolves with its value, rejects with its error text. */
  call<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** Runs SQL on the application's database through the host's SQL service. */
  sql<T = unknown>(query: string, values?: unknown[]): Promise<T[]>;
  exec(query: string, values?: unknown[]): Promise<void>;
  /** Queues the answer of the next file dialog: a path, or null for a cancelled one. */
  queueDialog(result: string | null): Promise<void>;
  /** Ends this run and starts the host again on the same data and home folders. */
  restart(): Promise<Devhost>;
  stop(): Promise<void>;
}

export interface DevhostOptions {
  /** Prepares the data folder before the host starts. */
  prepare?: (dataDir: string) => void;
  /** The folder holding the data and home folders of an earlier run. */
  root?: string;
}

const DB = "sqlite:quorvanel.db";

export async function startDevhost(options: DevhostOptions = {}): Promise<Devhost> {
  const root = options.root ?? mkdtempSync(join(tmpdir(), "qv-devhost-"));
  const dataDir = join(root, "data");
  const home = join(root, "home");
  if (!options.root) {
    mkdirSync(dataDir);
    mkdirSync(home);
  }
  options.prepare?.(dataDir);

  const host = await launchDevhost(DEVHOST_BINARY, {
    dataDir,
    home,
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(root, "xdg") },
  });
  const { call, end } = host;

  let loaded = false;
  async function database(): Promise<void> {
    if (!loaded) await call("plugin:sql|load", { db: DB });
    loaded = true;
  }

  return {
    url: host.url,
    origin: host.origin,
    token: host.token,
    dataDir,
    home,
    call,
    async sql<T>(query: string, values: unknown[] = []) {
      await database();
      return call<T[]>("plugin:sql|select", { db: DB, query, values });
    },
    async exec(query: string, values: unknown[] = []) {
      await database();
      await call("plugin:sql|execute", { db: DB, query, values });
    },
    async queueDialog(result: string | null) {
      const answer = JSON.parse(await host.send(JSON.stringify({ result }), "/__devhost/dialog"));
      if (!answer.ok) throw new Error(`the development host refused a dialog answer: ${JSON.stringify(answer)}`);
    },
    async restart() {
      await end();
      return startDevhost({ root });
    },
    async stop() {
      await end();
      rmSync(root, { recursive: true, force: true });
    },
  };
}

/** A statement-level trigger that makes every `event` on `table` fail. */
export function refuseTrigger(table: string, event: "INSERT" | "UPDATE" | "DELETE"): string {
  return `CREATE TRIGGER refuse_${table}_${event.toLowerCase()} BEFORE ${event} ON ${table} BEGIN SELECT RAISE(ABORT, 'refused by test'); END`;
}
