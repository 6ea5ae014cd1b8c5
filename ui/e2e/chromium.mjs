// Debian's Chromium and the switches every launch of it takes, in the browser tests and
// the benchmarks alike. Plain JavaScript, so the benchmarks' Node imports it as it is.
export const CHROMIUM = "/usr/bin/chromium";

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
