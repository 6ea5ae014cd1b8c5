// The microphone in the real engine, the path of voice capture: the page gets the mock
// audio device and records it.
import { describe, expect, it } from "vitest";
import { startApp } from "./app";

describe("microphone in the real engine", () => {
  it("gives our page an audio stream that MediaRecorder records", async () => {
    const app = await startApp();
    const recorded = await app.runAsync<Record<string, unknown>>(`
      navigator.mediaDevices.getUserMedia({ audio: true }).then((stream) => {
        const [track] = stream.getAudioTracks();
        const recorder = new MediaRecorder(stream);
        const chunks = [];
        recorder.ondataavailable = (event) => chunks.push(event.data);
        recorder.onerror = (event) => done({ error: "MediaRecorder: " + String(event.error ?? event) });
        recorder.onstop = () => {
          stream.getTracks().forEach((t) => t.stop());
          const blob = new Blob(chunks, { type: recorder.mimeType });
          done({ label: track.label, kind: track.kind, type: blob.type, size: blob.size });
        };
        recorder.start();
        setTimeout(() => recorder.stop(), 1500);
      }, (error) => done({ error: error.name + ": " + error.message }));`);
    expect(recorded).toMatchObject({ label: "Mock audio device 1", kind: "audio", type: expect.stringMatching(/^audio\//) });
    expect(recorded.size).toBeGreaterThan(0);
    expect(await app.problems()).toEqual([]);
  });
});
