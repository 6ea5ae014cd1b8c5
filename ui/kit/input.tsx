// Input: the kit's text field.
import * as React from "react";
import { cn } from "./utils";

export type InputProps = React.InputHTMLAttributes<HTMLInputElement>;

export const Input = React.forwardRef<HTMLInputElement, InputProps>(({ className, type, ...props }, ref) => (
  <input
    type={type}
    className={cn(
      "flex h-10 w-full rounded-lg border border-border bg-secondary/50 px-3 py-2 text-sm",
      "backdrop-blur-md placeholder:text-muted-foreground/50",
      "focus:outline-none focus:border-primary/50 focus:ring-1 focus:ring-primary/30",
      "disabled:cursor-not-allowed disabled:opacity-50",
      "transition-all duration-200",
      className,
    )}
    ref={ref}
    {...props}
  />
));
Input.displayName = "Input";
