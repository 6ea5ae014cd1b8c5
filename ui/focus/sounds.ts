// The ambient sounds the focus view offers (only a choice: none is played) and the
// chime that marks the end of a countdown.

export interface AmbientSound {
  id: string;
  label: string;
  icon: string;
}

export const AMBIENT_SOUNDS: readonly AmbientSound[] = [
  { id: "rain", label: "Rain", icon: "\u{1F327}\u{FE0F}" },
  { id: "forest", label: "Forest", icon: "\u{1F332}" },
  { id: "waves", label: "Ocean", icon: "\u{1F30A}" },
  { id: "cafe", label: "Café", icon: "\u{2615}" },
  { id: "white", label: "White Noise", icon: "\u{1F90D}" },
  { id: "lofi", label: "Lo-Fi", icon: "\u{1F3B5}" },
];

/** The chosen sound after a click on `id`: that sound, or none when it was already chosen. */
export const nextAmbientSound = (current: string | null, id: string) => (current === id ? null : id);

export const CHIME_URL =
  "data:audio/wav;base64,UklGRnoGAABXQVZFZm10IBAAAAABAAEAQB8AAEAfAAABAAgAZGF0YQoGAACAf39/f4B/f3+AgH9/f3+AgH9/f3+AgH9/f3+AgH9/f3+AgH9/f3+AgICA";
const CHIME_VOLUME = 0.3;

/** Plays the chime; a failure to play, thrown or refused, changes nothing. */
export function playChime(): void {
  try {
    const audio = new Audio(CHIME_URL);
    audio.volume = CHIME_VOLUME;
    audio.play().catch(() => {});
  } catch {
    // No audio here: the countdown has finished all the same.
  }
}
