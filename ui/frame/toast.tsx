// The short confirmation at the bottom centre of the window: success in green, a
// failure in the destructive colours. Each toast has an identifier of its own, so one
// that replaces another enters afresh instead of only changing its text.
import { motion } from "framer-motion";
import { CircleAlert, CircleCheck } from "lucide-react";
import { cn } from "../kit/utils";

export type ToastType = "success" | "error";

export interface Toast {
  id: number;
  message: string;
  type: ToastType;
}

let lastId = 0;

export function makeToast(message: string, type: ToastType): Toast {
  return { id: ++lastId, message, type };
}

export function ToastView({ toast }: { toast: Toast }) {
  const Icon = toast.type === "error" ? CircleAlert : CircleCheck;
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-6 z-[100] flex justify-center">
      <motion.div
        role="status"
        initial={{ opacity: 0, y: 20 }}
        animate={{ opacity: 1, y: 0 }}
        className={cn(
          "pointer-events-auto flex items-center gap-2 rounded-xl border px-4 py-3 text-sm shadow-lg backdrop-blur-xl",
          toast.type === "error"
            ? "border-destructive/30 bg-destructive/20 text-destructive"
            : "border-green-500/30 bg-green-500/20 text-green-400 light:text-green-700",
        )}
      >
        <Icon className="h-4 w-4" />
        {toast.message}
      </motion.div>
    </div>
  );
}
