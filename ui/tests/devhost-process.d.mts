// The types of devhost-process.mjs.
export interface DevhostProcess {
  /** The page address, token included. */
  url: string;
  origin: string;
  token: string;
  /** Posts `body` to `path` of the host (its bridge endpoint by default); resolves with the answer's text. */
  send(body: string, path?: string): Promise<string>;
  /** Calls a command; resolves with its value, rejects with its error text. */
  call<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** Ends the process; resolves once it has exited. */
  end(): Promise<void>;
}

/** Starts the development host `binary` on the folders given; resolves once it is ready. */
export declare function launchDevhost(
  binary: string,
  folders: { dataDir: string; home: string; env?: NodeJS.ProcessEnv },
): Promise<DevhostProcess>;
