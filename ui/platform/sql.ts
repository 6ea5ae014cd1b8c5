// Client of the host's SQL service: open a database by its URL (which applies its
// pending migrations), then run statements and queries with positional parameters
// $1..$n. Every call names the database by its URL.
import { invoke } from "./bridge";

/** What an executed statement reports. */
export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export class Database {
  private constructor(readonly url: string) {}

  /** Opens `url` (e.g. "sqlite:quorvanel.db"); rejects with the service's error text. */
  static async load(url: string): Promise<Database> {
    return new Database(await invoke<string>("plugin:sql|load", { db: url }));
  }

  /** Runs one statement with `values` bound to $1..$n. */
  execute(query: string, values: unknown[] = []): Promise<ExecuteResult> {
    return invoke<ExecuteResult>("plugin:sql|execute", { db: this.url, query, values });
  }

  /** Runs one query; resolves with its rows as objects keyed by column name. */
  select<T>(query: string, values: unknown[] = []): Promise<T[]> {
    return invoke<T[]>("plugin:sql|select", { db: this.url, query, values });
  }
}
