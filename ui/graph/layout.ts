// Where a node without a stored position stands: on a circle around the origin, at an
// angle taken from a hash of its key, so it keeps its place from one drawing to the next.

export interface XY {
  x: number;
  y: number;
}

const MAX_RADIUS = 350;
const BASE_RADIUS = 120;
const RADIUS_STEP = 12;

/** h = h × 31 + c over the UTF-16 code units, wrapped to a signed 32-bit integer. */
export function hashString(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = ((h << 5) - h + text.charCodeAt(i)) | 0;
  return h;
}

/**
 * The position for `key` when `n` counts what lies on its circle: the hash's remainder
 * by 360 (signed, as the script's remainder is) as the angle in degrees, and a radius
 * that grows by 12 per count from 120 up to 350.
 */
export function initialPosition(key: string, n: number): XY {
  const angle = ((hashString(key) % 360) * Math.PI) / 180;
  const radius = Math.min(MAX_RADIUS, BASE_RADIUS + RADIUS_STEP * n);
  return { x: Math.cos(angle) * radius, y: Math.sin(angle) * radius };
}
