// Contrast read from a screenshot's pixels: how far a control, mark or figure stands out
// from what is drawn behind it, as the WCAG contrast ratio of two sRGB colours.
import type { Locator, Page } from "playwright-core";

/**
 * What of an element is compared with what:
 * - "fill": its fill (a band of its padding at the left, half its height) against a ring
 *   of pixels just outside it;
 * - "edge": its left border (the strongest pixel where the border lies) against that ring;
 * - "mark": the strongest pixel inside it (text, an icon, a tick) against the colour most
 *   of it shows (its own background);
 * - a point against another point, each a fraction of the element's width and height;
 * - "text": not from pixels but from the computed styles, its text colour against its
 *   background laid over the page's, for what does not stay on screen long enough to be
 *   photographed on a busy machine (a toast).
 */
export type Sample = "fill" | "edge" | "mark" | "text" | { at: [number, number]; behind: [number, number] };

export interface Measure {
  name: string;
  target: Locator;
  sample: Sample;
}

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A sample as the page reads it: a place in the screenshot, or two colours already known. */
type PageSample = { box: Box; sample: Exclude<Sample, "text"> } | { colours: [number[], number[]] };

/** In the page: the contrast of each sample in the PNG screenshot given as base64. */
async function contrastsInPage([png, samples]: readonly [string, PageSample[]]): Promise<number[]> {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext("2d")!;
  context.drawImage(image, 0, 0);
  const { data, width, height } = context.getImageData(0, 0, image.width, image.height);

  type Rgb = number[];
  const pixel = (x: number, y: number): Rgb => {
    const i = (Math.min(height - 1, Math.max(0, Math.round(y))) * width + Math.min(width - 1, Math.max(0, Math.round(x)))) * 4;
    return [data[i], data[i + 1], data[i + 2]];
  };
  const channel = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  const luminance = ([r, g, b]: Rgb) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  const ratio = (a: Rgb, b: Rgb) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((p, q) => q - p);
    return (light + 0.05) / (dark + 0.05);
  };
  const pixels = (x0: number, y0: number, x1: number, y1: number) => {
    const found: Rgb[] = [];
    for (let y = Math.floor(y0); y <= Math.ceil(y1); y++) for (let x = Math.floor(x0); x <= Math.ceil(x1); x++) found.push(pixel(x, y));
    return found;
  };
  // The colour most of a region shows: the median by luminance.
  const median = (region: Rgb[]) => region.map((c) => [luminance(c), c] as const).sort((a, b) => a[0] - b[0])[region.length >> 1][1];
  const strongest = (region: Rgb[], behind: Rgb) => Math.max(...region.map((c) => ratio(c, behind)));
  const ringOutside = ({ x, y, width: w, height: h }: Box) => [
    ...pixels(x - 5, y - 5, x + w + 5, y - 3),
    ...pixels(x - 5, y + h + 3, x + w + 5, y + h + 5),
    ...pixels(x - 5, y, x - 3, y + h),
    ...pixels(x + w + 3, y, x + w + 5, y + h),
  ];

  return samples.map((measured) => {
    if ("colours" in measured) return ratio(...measured.colours);
    const { box, sample } = measured;
    const { x, y, width: w, height: h } = box;
    const middle = [y + h / 3, y + (2 * h) / 3] as const;
    if (sample === "fill") {
      const band = pixels(x + Math.min(2, w / 3), middle[0], x + Math.min(5, (2 * w) / 3), middle[1]);
      return ratio(median(band), median(ringOutside(box)));
    }
    if (sample === "edge") return strongest(pixels(x - 1, middle[0], x + 1, middle[1]), median(ringOutside(box)));
    if (sample === "mark") {
      const inside = pixels(x + 1, y + 1, x + w - 2, y + h - 2);
      return strongest(inside, median(inside));
    }
    const { at, behind } = sample as { at: [number, number]; behind: [number, number] };
    const point = ([fx, fy]: [number, number]) => pixel(x + fx * w, y + fy * h);
    return ratio(point(at), point(behind));
  });
}

/** In the page: the colour of `element`'s text and its background laid over the page's, as RGB. */
function textColours(element: Element): number[][] {
  const rgba = (text: string) => (text.match(/[\d.]+/g) ?? []).map(Number);
  const [r, g, b, a = 1] = rgba(getComputedStyle(element).backgroundColor);
  const page = rgba(getComputedStyle(document.body).backgroundColor);
  return [rgba(getComputedStyle(element).color).slice(0, 3), [r, g, b].map((c, i) => c * a + page[i] * (1 - a))];
}

/** Each measure's contrast, read from one screenshot of the page as it is now (kept at `keepAs`). */
export async function contrasts(page: Page, measures: Measure[], keepAs?: string): Promise<Record<string, number>> {
  const samples: PageSample[] = [];
  for (const { name, target, sample } of measures) {
    if (sample === "text") {
      samples.push({ colours: (await target.evaluate(textColours)) as [number[], number[]] });
      continue;
    }
    const box = await target.boundingBox();
    if (!box) throw new Error(`${name} is not shown`);
    samples.push({ box, sample });
  }
  const png = await page.screenshot({ path: keepAs });
  const ratios = await page.evaluate(contrastsInPage, [png.toString("base64"), samples] as const);
  return Object.fromEntries(measures.map(({ name }, i) => [name, Math.round(ratios[i] * 100) / 100]));
}
