// The graph's own colours as page variables (dark by default, light under the root's
// `light` class), the handles' hover growth, and the page background behind the canvas.
// The block lives in the page head only while the view is open.
import { useEffect } from "react";

export const THEME_STYLES_ID = "graph-theme-styles";

export const THEME_STYLES = `
:root {
  --graph-edge: rgba(255,255,255,0.3);
  --graph-edge-tag: rgba(255,255,255,0.2);
  --graph-edge-entity: rgba(255,255,255,0.15);
  --graph-edge-note: rgba(255,255,255,0.3);
  --graph-bg-dot: rgba(255,255,255,0.05);
  --graph-mask: rgba(0,0,0,0.6);
  --graph-node-clr: #ffffff;
  --graph-tag-clr: #999999;
  --graph-ent-clr: #666666;
}
.light {
  --graph-edge: rgba(0,0,0,0.25);
  --graph-edge-tag: rgba(0,0,0,0.18);
  --graph-edge-entity: rgba(0,0,0,0.12);
  --graph-edge-note: rgba(0,0,0,0.25);
  --graph-bg-dot: rgba(0,0,0,0.06);
  --graph-mask: rgba(255,255,255,0.6);
  --graph-node-clr: #000000;
  --graph-tag-clr: #666666;
  --graph-ent-clr: #333333;
}
.graph-node-wrapper:hover .react-flow__handle-custom {
  /* The library centres side handles with a translation; keep it while growing. */
  transform: translate(0, -50%) scale(1.5) !important;
}
.react-flow__pane,
.react-flow__background {
  background: hsl(var(--background)) !important;
}
`;

/** Keeps the style block in the page head while the calling view is mounted. */
export function useGraphThemeStyles(): void {
  useEffect(() => {
    const block = document.createElement("style");
    block.id = THEME_STYLES_ID;
    block.textContent = THEME_STYLES;
    document.head.appendChild(block);
    return () => document.getElementById(THEME_STYLES_ID)?.remove();
  }, []);
}
