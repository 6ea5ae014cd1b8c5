// Tailwind: the palette's colour names map onto the CSS variables of styles/index.css.
import type { Config } from "tailwindcss";
import animate from "tailwindcss-animate";
import plugin from "tailwindcss/plugin";

const palette = (name: string) => `hsl(var(--${name}) / <alpha-value>)`;

export default {
  content: ["./index.html", "./main.tsx", "./{frame,kit,stores,platform,notes,graph,focus,settings}/**/*.{ts,tsx}"],
  theme: {
    extend: {
      colors: {
        border: palette("border"),
        input: palette("input"),
        ring: palette("ring"),
        background: palette("background"),
        foreground: palette("foreground"),
        primary: { DEFAULT: palette("primary"), foreground: palette("primary-foreground") },
        secondary: { DEFAULT: palette("secondary"), foreground: palette("secondary-foreground") },
        destructive: { DEFAULT: palette("destructive"), foreground: palette("destructive-foreground") },
        muted: { DEFAULT: palette("muted"), foreground: palette("muted-foreground") },
        accent: { DEFAULT: palette("accent"), foreground: palette("accent-foreground") },
        popover: { DEFAULT: palette("popover"), foreground: palette("popover-foreground") },
        card: { DEFAULT: palette("card"), foreground: palette("card-foreground") },
      },
      borderRadius: {
        lg: "var(--radius)",
        md: "calc(var(--radius) - 2px)",
      },
    },
  },
  // `light:` gives a class only under the light palette: the fixed white of a control made
  // for the dark page becomes black there, and the dark page keeps its look unchanged.
  plugins: [animate, plugin(({ addVariant }) => addVariant("light", ".light &"))],
} satisfies Config;
