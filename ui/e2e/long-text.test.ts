// Long unbroken text (a URL as a title, a long tag) in Chromium against the development
// host: it wraps inside its card, row, dialog or panel in every view that shows it, and
// the card's Delete button stays on its own card.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { eventually, openView } from "./browser";
import { appSessions, storeNotes } from "./session";

const start = appSessions();

const URL_TITLE = `https://example.org/${"averylongpathsegment".repeat(8)}?query=${"0123456789".repeat(8)}`;
const LONG_TAG = `tag${"x".repeat(200)}`;
const LONG_TEXT = `see ${URL_TITLE.repeat(2)}`;

const seed = (host: Parameters<typeof storeNotes>[0]) =>
  storeNotes(host, [
    { id: "url", title: URL_TITLE, content: LONG_TEXT, tags: [LONG_TAG, "short"], summary: LONG_TEXT },
    { id: "plain", title: "A plain note", tags: [LONG_TAG] },
    { id: "third", title: URL_TITLE },
  ]);

/**
 * What of `box`'s content is drawn outside it: every element and every run of text,
 * each as far as the overflow clipping of its ancestors inside `box` lets it show; and
 * every scrolling area in it (text fields aside) that must scroll sideways to show it all.
 */
function escapes(box: Element): string[] {
  const outer = box.getBoundingClientRect();
  const found: string[] = [];
  const visible = (node: Node, rect: DOMRect) => {
    let { left, right, top, bottom } = rect;
    for (let up = node.parentElement; up && up !== box; up = up.parentElement) {
      if (getComputedStyle(up).overflowX === "visible") continue;
      const clip = up.getBoundingClientRect();
      left = Math.max(left, clip.left);
      right = Math.min(right, clip.right);
      top = Math.max(top, clip.top);
      bottom = Math.min(bottom, clip.bottom);
    }
    return right > left && bottom > top ? { left, right } : null;
  };
  const check = (node: Node, rects: Iterable<DOMRect>) => {
    for (const rect of rects) {
      const shown = visible(node, rect);
      if (shown && (shown.left < outer.left - 0.5 || shown.right > outer.right + 0.5)) {
        const name = node instanceof Element ? `<${node.tagName.toLowerCase()}>` : `"${node.textContent?.slice(0, 30)}"`;
        found.push(`${name} ${Math.round(shown.left)}..${Math.round(shown.right)} outside ${Math.round(outer.left)}..${Math.round(outer.right)}`);
      }
    }
  };
  const walker = document.createTreeWalker(box, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node instanceof Element) {
      check(node, [node.getBoundingClientRect()]);
      const scrolls = ["auto", "scroll"].includes(getComputedStyle(node).overflowX) && !node.matches("input, textarea");
      if (scrolls && node.scrollWidth > node.clientWidth + 1) found.push(`<${node.tagName.toLowerCase()}> scrolls sideways`);
    }
    else if (node.textContent?.trim()) {
      const range = document.createRange();
      range.selectNodeContents(node);
      check(node, range.getClientRects());
    }
  }
  return found;
}

const escapesOf = (target: Locator) => target.evaluate(escapes);

/** Whether the point at the centre of `target` belongs to `owner` (nothing else lies over it there). */
async function ownsItsCentre(target: Locator, owner: Locator): Promise<boolean> {
  const handle = await target.elementHandle();
  return owner.evaluate((box, button) => {
    const rect = button!.getBoundingClientRect();
    return box.contains(document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  }, handle);
}

const card = (page: Page, id: string) => page.locator(`[data-note-id="${id}"] > div`);

describe("long unbroken text", () => {
  it.each(["Grid", "List"] as const)("stays inside every note card in the %s mode, the Delete button on its card", async (mode) => {
    const { page } = await start({ setup: seed });
    await openView(page, "Notes");
    await page.getByRole("button", { name: mode, exact: true }).click();
    await card(page, "third").waitFor();
    for (const id of ["url", "plain", "third"]) {
      await eventually(() => escapesOf(card(page, id))).toEqual([]);
      const remove = card(page, id).getByRole("button", { name: "Delete" });
      expect(await ownsItsCentre(remove, card(page, id))).toBe(true);
    }
  });

  it("stays inside the dashboard's recent notes", async () => {
    const { page } = await start({ setup: seed });
    const recent = page.locator("div.rounded-xl", { has: page.getByRole("heading", { name: "Recent Notes" }) });
    await recent.getByRole("button", { name: /A plain note/ }).waitFor();
    expect(await escapesOf(recent)).toEqual([]);
    for (const row of await recent.getByRole("button").all()) expect(await escapesOf(row)).toEqual([]);
  });

  it("wraps inside the note editor", async () => {
    const { page } = await start({ setup: seed });
    await openView(page, "Notes");
    await card(page, "url").click();
    const editor = page.getByRole("dialog", { name: "Edit Note" });
    await editor.getByText(LONG_TAG, { exact: false }).waitFor();
    await eventually(() => escapesOf(editor)).toEqual([]);
  });

  it("wraps inside the graph's side panel", async () => {
    const { page } = await start({ setup: seed });
    await openView(page, "Graph");
    await page.locator('.react-flow__node[data-id="note-url"]').waitFor();
    await page.locator(".react-flow__controls-fitview").click();
    await page.locator('.react-flow__node[data-id="note-url"]').click();
    const panel = page.locator("div.rounded-xl", { has: page.getByRole("heading", { name: URL_TITLE }) });
    await panel.waitFor();
    expect(await escapesOf(panel)).toEqual([]);
  });
});
