// The tray icon: a GtkStatusIcon (XEmbed tray) showing an RGBA image with a tooltip.
// Its button presses and releases become the shell's tray events; nothing else is
// reported (the icon has no menu, so its popup-menu and activate signals stay unused).
#pragma once

#include <gdk/gdk.h>

#include <memory>
#include <optional>

#include "platform/shell/backend.hpp"

namespace qv::gtk {

// The shell's tray event for a GDK button event on the icon: a press (down), a release
// (up), or the double-click event GDK adds after a second press. Nothing for other
// event types and for buttons other than 1 (left), 2 (middle) and 3 (right).
std::optional<shell::TrayEvent> tray_event_for(GdkEventType type, guint button);

class TrayIcon {
 public:
  // Shows the icon; `handler` runs on the main thread for every mapped event.
  TrayIcon(const shell::TrayIcon& icon, std::function<void(const shell::TrayEvent&)> handler);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::gtk
