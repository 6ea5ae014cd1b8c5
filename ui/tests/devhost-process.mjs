// The development host's process, for the tests (devhost.ts) and the benchmarks alike:
// started on given data and home folders, ready once it prints its address, and called
// over its bridge endpoint the way the page's injected bridge script calls it. Plain
// JavaScript, so the benchmarks' Node imports it as it is.
import { spawn } from "node:child_process";
import { request } from "node:http";
import { createInterface } from "node:readline";

const READY = /^QUORVANEL_DEVHOST (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))$/;

/** One request on a connection of its own, so no idle connection outlives a test. */
function post(origin, token, body, path) {
  return new Promise((done, fail) => {
    const req = request(
      `${origin}${path}`,
      { method: "POST", agent: false, headers: { "Content-Type": "application/json", "X-Bridge-Token": token } },
      (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (chunk) => (text += chunk));
        res.on("end", () => done(text));
        res.on("error", fail);
      },
    );
    req.on("error", fail);
    req.end(body);
  });
}

/** Starts `binary` on `dataDir` and `home` (with `env`, else this process's); its handle once ready. */
export async function launchDevhost(binary, { dataDir, home, env }) {
  const child = spawn(binary, ["--data-dir", dataDir, "--home", home], { stdio: ["ignore", "pipe", "inherit"], env });
  const exited = new Promise((done) => child.once("exit", () => done()));
  const line = await new Promise((done, fail) => {
    createInterface({ input: child.stdout }).once("line", done);
    child.once("exit", (code) => fail(new Error(`development host exited with status ${code} before it was ready`)));
  });
  const ready = READY.exec(line);
  if (!ready) throw new Error(`unexpected first line from the development host: ${line}`);
  const [, url, port, token] = ready;
  const origin = `http://127.0.0.1:${port}`;
  const send = (body, path = "/__bridge") => post(origin, token, body, path);

  async function call(cmd, args = {}) {
    const answer = JSON.parse(await send(JSON.stringify({ cmd, args })));
    if (!answer.ok) throw answer.error;
    return answer.value;
  }

  async function end() {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    await exited;
  }

  return { url, origin, token, send, call, end };
}
