// The voice recording of quick capture: the microphone through the web view's media
// capture, recorded as one piece of audio at its end. Only the recording's size is kept;
// the audio itself is dropped.

export const RECORDING_TYPE = "audio/webm";

export interface Recording {
  /** Asks the recorder to stop unless it already has; `onStopped` follows. */
  stop(): void;
  /** Releases the microphone at once and drops what was recorded; `onStopped` never follows. */
  discard(): void;
}

/**
 * WebM where the engine records it. WebKit records no WebM, and refusing the recording
 * there would report a working microphone as denied; since only the size is kept, the
 * engine's own type stands in.
 */
function recorderOptions(): MediaRecorderOptions {
  return MediaRecorder.isTypeSupported(RECORDING_TYPE) ? { mimeType: RECORDING_TYPE } : {};
}

function release(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

/**
 * Starts recording the microphone (audio only). When the recorder reports that it has
 * stopped, the microphone is released and `onStopped` gets the recording's size in
 * bytes. Rejects when the microphone or the recorder is refused or missing, with any
 * microphone already obtained released again.
 */
export async function startRecording(onStopped: (bytes: number) => void): Promise<Recording> {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  let recorder: MediaRecorder;
  try {
    recorder = new MediaRecorder(stream, recorderOptions());
    const chunks: Blob[] = [];
    recorder.ondataavailable = (event) => {
      if (event.data.size > 0) chunks.push(event.data);
    };
    recorder.onstop = () => {
      release(stream);
      onStopped(new Blob(chunks, { type: RECORDING_TYPE }).size);
    };
    recorder.start();
  } catch (error) {
    release(stream);
    throw error;
  }
  return {
    stop() {
      if (recorder.state !== "inactive") recorder.stop();
    },
    discard() {
      recorder.onstop = null;
      recorder.ondataavailable = null;
      if (recorder.state !== "inactive") recorder.stop();
      release(stream);
    },
  };
}
