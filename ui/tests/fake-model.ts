// A stand-in for the local model server: a real HTTP server on loopback that answers
// the two requests the program makes ("/api/generate" and "/api/tags") the way a test
// tells it to, and records what it was sent.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface ModelRequest {
  method: string;
  path: string;
  /** The parsed JSON body; null when there was none or it was not JSON. */
  body: unknown;
}

export interface ModelAnswer {
  /** HTTP status; 200 unless given. */
  status?: number;
  /** Sent as JSON; a string is sent as it is. */
  body?: unknown;
  /** Waits this long before answering (a slow or stalled server). */
  delayMs?: number;
}

export type ModelResponder = (request: ModelRequest) => ModelAnswer | Promise<ModelAnswer>;

export interface FakeModel {
  /** The server's address, as the settings' `ollamaEndpoint` holds it. */
  endpoint: string;
  /** Every request received, oldest first. */
  requests: ModelRequest[];
  /** Replaces how the server answers from now on. */
  respond(responder: ModelResponder): void;
  close(): Promise<void>;
}

/** A generate answer whose `response` field is `text` (the model's reply). */
export const modelReply = (text: string): ModelAnswer => ({ body: { response: text } });

/** A generate answer carrying an analysis record as the model would write it. */
export const analysisReply = (analysis: {
  summary: string;
  tags: string[];
  entities: string[];
  connections: string[];
}): ModelAnswer => modelReply(JSON.stringify(analysis));

/** Answers `/api/tags` with 200 and every generate with an empty reply. */
const DEFAULT_RESPONDER: ModelResponder = (request) =>
  request.path === "/api/tags" ? { body: { models: [] } } : modelReply("");

function readBody(req: IncomingMessage): Promise<unknown> {
  return new Promise((done) => {
    let text = "";
    req.setEncoding("utf8");
    req.on("data", (chunk: string) => (text += chunk));
    req.on("end", () => {
      try {
        done(text ? JSON.parse(text) : null);
      } catch {
        done(null);
      }
    });
  });
}

export async function startFakeModel(responder: ModelResponder = DEFAULT_RESPONDER): Promise<FakeModel> {
  let current = responder;
  const requests: ModelRequest[] = [];
  const server = createServer(async (req: IncomingMessage, res: ServerResponse) => {
    const request = { method: req.method ?? "", path: (req.url ?? "").split("?")[0], body: await readBody(req) };
    requests.push(request);
    const answer = await current(request);
    if (answer.delayMs) await new Promise((done) => setTimeout(done, answer.delayMs));
    if (res.destroyed) return;
    const body = typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body ?? {});
    res.writeHead(answer.status ?? 200, { "Content-Type": "application/json" });
    res.end(body);
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return {
    endpoint: `http://127.0.0.1:${port}`,
    requests,
    respond(responder) {
      current = responder;
    },
    close() {
      server.closeAllConnections();
      return new Promise((done) => server.close(() => done()));
    },
  };
}
