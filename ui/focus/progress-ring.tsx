// The focus timer's ring: a track and a gradient arc that starts at the top and
// runs clockwise as the countdown goes.
import { ringDash } from "./countdown";

export function ProgressRing({ remaining, focusMinutes }: { remaining: number; focusMinutes: number }) {
  return (
    <svg className="h-48 w-48 -rotate-90" viewBox="0 0 100 100" aria-hidden="true">
      <defs>
        <linearGradient id="gradient" x1="0%" y1="0%" x2="100%" y2="0%">
          <stop offset="0%" stopColor="#7C3AED" />
          <stop offset="100%" stopColor="#06B6D4" />
        </linearGradient>
      </defs>
      {/* On the light page a white track would vanish: it is dark there, strong enough to be seen. */}
      <circle cx="50" cy="50" r="45" fill="none" className="stroke-white/10 light:stroke-black/50" strokeWidth="4" />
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
