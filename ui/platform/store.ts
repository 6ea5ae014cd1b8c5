// Client of the host's key-value service: a JSON file in the application folder opened
// by name, with get, set and save. Loaded on first use, so the build keeps it out of
// the main script.
import { invoke } from "./bridge";

export class Store {
  constructor(readonly rid: number) {}

  /** The value under `key`, or undefined when the file has no such key. */
  async get<T>(key: string): Promise<T | undefined> {
    const answer = await invoke<{ exists: boolean; value: T }>("plugin:store|get", { rid: this.rid, key });
    return answer.exists ? answer.value : undefined;
  }

  /** Sets `key` to `value` in the open store (the service writes the file soon after). */
  async set(key: string, value: unknown): Promise<void> {
    await invoke("plugin:store|set", { rid: this.rid, key, value });
  }

  /** Writes the file now. */
  async save(): Promise<void> {
    await invoke("plugin:store|save", { rid: this.rid });
  }
}

/** Opens the key-value file `path`; an already open file gives a handle to the same store. */
export async function load(path: string): Promise<Store> {
  return new Store(await invoke<number>("plugin:store|load", { path }));
}
