// GraphNode: how every note, tag, entity and connection label is drawn on the canvas:
// a translucent box with a handle on each side, showing either the note's image with a
// caption or a marker and the label.
import { memo, type CSSProperties } from "react";
import { Handle, Position, type NodeProps, type NodeTypes } from "reactflow";
import { Image } from "lucide-react";
import { useShownTheme, type ShownTheme } from "../kit/theme";
import { GRAPH_NODE_TYPE } from "./derive";
import { useNoteImage } from "./note-image";
import type { GraphNodeData } from "./types";

const BOX = {
  note: {
    light: { background: "rgba(0,0,0,0.04)", border: "rgba(0,0,0,0.15)" },
    dark: { background: "rgba(255,255,255,0.08)", border: "rgba(255,255,255,0.25)" },
    fontSize: 14,
    fontWeight: 600,
  },
  other: {
    light: { background: "rgba(0,0,0,0.02)", border: "rgba(0,0,0,0.08)" },
    dark: { background: "rgba(255,255,255,0.04)", border: "rgba(255,255,255,0.12)" },
    fontSize: 12,
    fontWeight: 500,
  },
} as const;

function wrapperStyle(kind: keyof typeof BOX, theme: ShownTheme, imageShown: boolean): CSSProperties {
  const box = BOX[kind];
  return {
    background: box[theme].background,
    border: `1px solid ${box[theme].border}`,
    color: theme === "light" ? "#000" : "#fff",
    fontSize: box.fontSize,
    fontWeight: box.fontWeight,
    borderRadius: 12,
    padding: 0,
    backdropFilter: "blur(12px)",
    cursor: "pointer",
    transition: "all 0.2s",
    textAlign: "center",
    overflow: "visible",
    position: "relative",
    minWidth: imageShown ? 160 : "auto",
  };
}

// Every combination made once, so nodes share their style objects.
const WRAPPERS = new Map<string, CSSProperties>();
/** The box of a node of `kind` in `theme`: one shared object per combination. */
export function sharedWrapperStyle(kind: keyof typeof BOX, theme: ShownTheme, imageShown: boolean): CSSProperties {
  const key = `${kind}/${theme}/${imageShown}`;
  let style = WRAPPERS.get(key);
  if (!style) WRAPPERS.set(key, (style = wrapperStyle(kind, theme, imageShown)));
  return style;
}

const handleStyle = (theme: ShownTheme, side: "left" | "right"): CSSProperties => ({
  [side]: -4,
  width: 8,
  height: 8,
  borderRadius: "50%",
  border: `2px solid ${theme === "light" ? "rgba(0,0,0,0.4)" : "rgba(255,255,255,0.6)"}`,
  background: theme === "light" ? "rgba(0,0,0,0.8)" : "rgba(255,255,255,0.9)",
  transition: "all 0.2s",
});
const HANDLES = {
  light: { target: handleStyle("light", "left"), source: handleStyle("light", "right") },
  dark: { target: handleStyle("dark", "left"), source: handleStyle("dark", "right") },
};

const IMAGE_STYLE: CSSProperties = { width: 160, height: 120, objectFit: "cover", display: "block", borderRadius: 11 };
const CAPTION_STYLE: CSSProperties = {
  position: "absolute",
  left: 0,
  right: 0,
  bottom: 0,
  padding: "4px 8px",
  background: "linear-gradient(transparent, rgba(0,0,0,0.7))",
  borderRadius: "0 0 11px 11px",
  display: "flex",
  alignItems: "center",
  gap: 4,
  color: "#fff",
};
const CAPTION_TEXT: CSSProperties = { fontSize: 10, lineHeight: 1.2, opacity: 0.9 };
// The label form's row and marker, by kind (the graph bench draws its plain nodes with them too).
export const LABEL_ROW = {
  note: { padding: "10px 18px", display: "flex", alignItems: "center", gap: 6 } as CSSProperties,
  other: { padding: "6px 12px", display: "flex", alignItems: "center", gap: 6 } as CSSProperties,
};
export const LABEL_MARKER = {
  note: { text: "■", style: { fontSize: 11, opacity: 0.6, lineHeight: 1 } as CSSProperties },
  other: { text: "○", style: { fontSize: 10, opacity: 0.6, lineHeight: 1 } as CSSProperties },
};

function GraphNodeView({ data }: NodeProps<GraphNodeData>) {
  const theme = useShownTheme();
  const kind = data.nodeType === "note" ? "note" : "other";
  const image = useNoteImage(kind === "note" ? data.image : undefined);
  const imageShown = kind === "note" && !!data.image && !image.failed;
  const handles = HANDLES[theme];

  return (
    <div className="graph-node-wrapper" style={sharedWrapperStyle(kind, theme, imageShown)}>
      <Handle type="target" position={Position.Left} className="react-flow__handle-custom" style={handles.target} />
      {imageShown ? (
        <div style={{ position: "relative" }}>
          <img src={image.src} alt={data.label} style={IMAGE_STYLE} onLoad={image.onLoad} onError={image.onError} />
          <div style={CAPTION_STYLE}>
            <Image size={10} style={{ opacity: 0.7 }} />
            <span style={CAPTION_TEXT}>{data.label}</span>
          </div>
        </div>
      ) : (
        <div style={LABEL_ROW[kind]}>
          <span style={LABEL_MARKER[kind].style}>{LABEL_MARKER[kind].text}</span>
          {data.label}
        </div>
      )}
      <Handle type="source" position={Position.Right} className="react-flow__handle-custom" style={handles.source} />
    </div>
  );
}

export const GraphNode = memo(GraphNodeView);
GraphNode.displayName = "GraphNode";

/** The canvas's node types: one table for every drawing. */
export const NODE_TYPES: NodeTypes = { [GRAPH_NODE_TYPE]: GraphNode };
