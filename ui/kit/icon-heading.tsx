// A heading led by its icon: the views', the dialogs' and the settings sections' titles.
import * as React from "react";
import type { LucideIcon } from "lucide-react";
import { cn } from "./utils";

export interface IconHeadingProps extends React.HTMLAttributes<HTMLDivElement> {
  icon: LucideIcon;
  /** The icon's size and colour over the default 16 px in the text's colour. */
  iconClassName?: string;
}

/** The icon, then the heading element given as children, in one row. */
export const IconHeading = React.forwardRef<HTMLDivElement, IconHeadingProps>(
  ({ icon: Icon, iconClassName, className, children, ...props }, ref) => (
    <div ref={ref} className={cn("flex items-center gap-2", className)} {...props}>
      <Icon className={cn("h-4 w-4", iconClassName)} />
      {children}
    </div>
  ),
);
IconHeading.displayName = "IconHeading";
