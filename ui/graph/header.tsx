// The graph view's header: title and hint, the three counts, and the buttons.
import { memo } from "react";
import { Link2, Plus, Share2, Trash2 } from "lucide-react";
import { Badge } from "../kit/badge";
import { Button } from "../kit/button";
import { IconHeading } from "../kit/icon-heading";
import { shownCount } from "../notes/unread-notebook";
import type { GraphCounts } from "./derive";

export const CONNECT_HINT = "🔗 Connect mode — click & drag from any handle to connect notes";
export const BROWSE_HINT = "Drag nodes · hover handles to connect · click to view · double-click to edit";

interface GraphHeaderProps {
  counts: GraphCounts;
  /** The notebook's read error: while it is unread, nothing is counted. */
  readError: string | null;
  connectMode: boolean;
  nodeSelected: boolean;
  edgeSelected: boolean;
  onToggleConnect: () => void;
  onAddNote: () => void;
  onDelete: () => void;
  onRemove: () => void;
}

function Count({ dot, value }: { dot: string; value: number | string }) {
  return (
    <Badge variant="outline" className="text-[10px]">
      <span className={`h-1.5 w-1.5 rounded-full ${dot}`} /> {value}
    </Badge>
  );
}

function GraphHeaderView(props: GraphHeaderProps) {
  const { counts, readError, connectMode } = props;
  const destructive = "text-xs text-destructive";
  return (
    <div className="flex shrink-0 items-center justify-between">
      <div>
        <IconHeading icon={Share2} iconClassName="h-5 w-5 text-primary">
          <h1 className="text-lg font-bold">Knowledge Graph</h1>
        </IconHeading>
        <p className="text-sm text-muted-foreground">{connectMode ? CONNECT_HINT : BROWSE_HINT}</p>
      </div>
      <div className="flex items-center gap-2">
        <Count dot="bg-white light:bg-black" value={shownCount(counts.notes, readError)} />
        <Count dot="bg-white/50 light:bg-black/70" value={shownCount(counts.tags, readError)} />
        <Count dot="bg-white/30 light:bg-black/50" value={shownCount(counts.entities, readError)} />
        <Button variant={connectMode ? "secondary" : "outline"} size="sm" className="text-xs" onClick={props.onToggleConnect}>
          <Link2 className="h-3 w-3" /> {connectMode ? "Done" : "Connect"}
        </Button>
        <Button variant="outline" size="sm" className="text-xs" onClick={props.onAddNote}>
          <Plus className="h-3 w-3" /> Add Note
        </Button>
        {props.nodeSelected && (
          <Button variant="outline" size="sm" className={destructive} onClick={props.onDelete}>
            <Trash2 className="h-3 w-3" />
          </Button>
        )}
        {props.edgeSelected && (
          <Button variant="outline" size="sm" className={destructive} onClick={props.onRemove}>
            <Trash2 className="h-3 w-3" /> Remove
          </Button>
        )}
      </div>
    </div>
  );
}

export const GraphHeader = memo(GraphHeaderView);
