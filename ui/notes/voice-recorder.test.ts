// The recorder's handling of the microphone, with a stand-in for the web view's media
// capture (jsdom has none; the real one is exercised in the browser tests).
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { startRecording } from "./voice-recorder";

let stopped: number;
let refuse: "" | "constructor" | "start";
let recordsWebm: boolean;

class StandInRecorder {
  static last: StandInRecorder;
  static isTypeSupported = (type: string) => recordsWebm && type === "audio/webm";
  state: RecordingState = "inactive";
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor(_stream: MediaStream, readonly options: MediaRecorderOptions) {
    if (refuse === "constructor") throw new Error("type not supported");
    StandInRecorder.last = this;
  }
  start() {
    if (refuse === "start") throw new Error("cannot start");
    this.state = "recording";
  }
  stop() {
    this.state = "inactive";
    for (const size of [300, 0, 212]) this.ondataavailable?.({ data: new Blob([new Uint8Array(size)]) });
    this.onstop?.();
  }
}

beforeEach(() => {
  stopped = 0;
  refuse = "";
  recordsWebm = true;
  const stream = { getTracks: () => [{ stop: () => stopped++ }, { stop: () => stopped++ }] };
  vi.stubGlobal("MediaRecorder", StandInRecorder);
  vi.stubGlobal("navigator", { mediaDevices: { getUserMedia: vi.fn(async () => stream) } });
});

afterEach(() => vi.unstubAllGlobals());

it("asks for audio only, records audio/webm and reports the size once stopped", async () => {
  const sizes: number[] = [];
  const recording = await startRecording((bytes) => sizes.push(bytes));
  expect(navigator.mediaDevices.getUserMedia).toHaveBeenCalledWith({ audio: true });
  expect(StandInRecorder.last.options).toEqual({ mimeType: "audio/webm" });
  expect(stopped).toBe(0);
  recording.stop();
  expect(sizes).toEqual([512]);
  expect(stopped).toBe(2);
  recording.stop();
  expect(sizes).toEqual([512]);
});

it("records the engine's own type where it records no WebM", async () => {
  recordsWebm = false;
  await startRecording(() => {});
  expect(StandInRecorder.last.options).toEqual({});
});

it.each(["constructor", "start"] as const)("a recorder refused in its %s releases the microphone", async (where) => {
  refuse = where;
  await expect(startRecording(() => {})).rejects.toThrow();
  expect(stopped).toBe(2);
});

it("discarding releases the microphone at once and reports nothing", async () => {
  const sizes: number[] = [];
  const recording = await startRecording((bytes) => sizes.push(bytes));
  recording.discard();
  expect(stopped).toBe(2);
  expect(StandInRecorder.last.state).toBe("inactive");
  expect(sizes).toEqual([]);
});
