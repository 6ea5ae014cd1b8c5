// The sidebar: the logo, one entry per view, and the Capture and Settings buttons.
import { motion } from "framer-motion";
import { FileText, LayoutDashboard, PenLine, Plus, Search, Settings, Share2, Timer, type LucideIcon } from "lucide-react";
import { Button } from "../kit/button";
import { Separator } from "../kit/separator";
import { cn } from "../kit/utils";
import { useAppStore } from "../stores/app";
import type { ViewId } from "../platform/types";

export interface NavItem {
  icon: LucideIcon;
  label: string;
  id: ViewId;
}

export const NAV_ITEMS: NavItem[] = [
  { icon: LayoutDashboard, label: "Dashboard", id: "dashboard" },
  { icon: FileText, label: "Notes", id: "notes" },
  { icon: PenLine, label: "Write", id: "write" },
  { icon: Search, label: "Search", id: "search" },
  { icon: Timer, label: "Focus", id: "focus" },
  { icon: Share2, label: "Graph", id: "graph" },
];

interface SidebarProps {
  activeView: ViewId;
  onViewChange: (view: ViewId) => void;
}

export function Sidebar({ activeView, onViewChange }: SidebarProps) {
  const sidebarOpen = useAppStore((s) => s.sidebarOpen);
  const setCaptureOpen = useAppStore((s) => s.setCaptureOpen);
  const setSettingsOpen = useAppStore((s) => s.setSettingsOpen);
  const entry = cn("w-full gap-3", sidebarOpen ? "justify-start" : "justify-center px-0");

  return (
    <motion.aside
      className="glass flex h-full shrink-0 flex-col border-r border-border/50"
      initial={false}
      animate={{ width: sidebarOpen ? 240 : 64 }}
      transition={{ duration: 0.3, ease: "easeInOut" }}
    >
      <div className="flex h-16 items-center gap-3 px-4">
        <div className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-white light:bg-black">
          <span className="text-sm font-extrabold text-black light:text-white">QV</span>
        </div>
        {sidebarOpen && (
          <motion.span className="font-semibold" initial={{ opacity: 0 }} animate={{ opacity: 1 }}>
            Quorvanel
          </motion.span>
        )}
      </div>
      <Separator />
      <nav className="flex-1 space-y-1 p-2">
        {NAV_ITEMS.map(({ icon: Icon, label, id }) => (
          <Button
            key={id}
            variant={id === activeView ? "secondary" : "ghost"}
            size="sm"
            className={entry}
            onClick={() => onViewChange(id)}
          >
            <Icon className="h-4 w-4" />
            {sidebarOpen && label}
          </Button>
        ))}
      </nav>
      <Separator />
      <div className="space-y-1 p-2">
        <Button variant="default" size="sm" className={entry} onClick={() => setCaptureOpen(true)}>
          <Plus className="h-4 w-4" />
          {sidebarOpen && "Capture"}
        </Button>
        <Button variant="ghost" size="sm" className="gap-3" onClick={() => setSettingsOpen(true)}>
          <Settings className="h-4 w-4" />
          {sidebarOpen && "Settings"}
        </Button>
      </div>
    </motion.aside>
  );
}
