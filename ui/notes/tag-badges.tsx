// The first three tags of a note as small secondary badges; nothing for a note without tags.
// A tag too long for the row wraps inside its badge rather than pushing the row apart.
import { Badge } from "../kit/badge";
import { cn } from "../kit/utils";

const SHOWN_TAGS = 3;

export function TagBadges({ tags, className }: { tags: string[]; className?: string }) {
  if (tags.length === 0) return null;
  return (
    <div className={cn("flex flex-wrap gap-1 [overflow-wrap:anywhere]", className)}>
      {tags.slice(0, SHOWN_TAGS).map((tag, i) => (
        <Badge key={i} variant="secondary" className="px-2 text-[10px]">
          {tag}
        </Badge>
      ))}
    </div>
  );
}
