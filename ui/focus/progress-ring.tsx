// The focus timer's ring: a faint track and a gradient arc that starts at the top and
// runs clockwise as the countdown goes.
import { useShownTheme } from "../shell/theme";
import { ringDash } from "./countdown";

// The track is white at 10 % on the dark page; on the light one a white track would vanish.
const TRACK = { dark: "rgba(255,255,255,0.1)", light: "rgba(0,0,0,0.5)" };

export function ProgressRing({ remaining, focusMinutes }: { remaining: number; focusMinutes: number }) {
  const theme = useShownTheme();
  return (
    <svg className="h-48 w-48 -rotate-90" viewBox="0 0 100 100" aria-hidden="true">
      <defs>
        <linearGradient id="gradient" x1="0%" y1="0%" x2="100%" y2="0%">
          <stop offset="0%" stopColor="#7C3AED" />
          <stop offset="100%" stopColor="#06B6D4" />
        </linearGradient>
      </defs>
      <circle cx="50" cy="50" r="45" fill="none" stroke={TRACK[theme]} strokeWidth="4" />
      <circle
        cx="50"
        cy="50"
        r="45"
        fill="none"
        stroke="url(#gradient)"
        strokeWidth="4"
        strokeLinecap="round"
        strokeDasharray={ringDash(remaining, focusMinutes)}
        className="transition-all duration-1000"
      />
    </svg>
  );
}
