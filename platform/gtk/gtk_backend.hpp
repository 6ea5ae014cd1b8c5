// The desktop window backend: GTK 3 window, WebKitGTK web view, the page served from
// our own URI scheme, the script bridge, tray icon and the window-bound services.
// Everything GTK stays behind this one factory.
#pragma once

#include <memory>

#include "platform/shell/backend.hpp"

namespace qv::gtk {

// A new GTK backend. Initialises GTK on first use; fails hard (exits) when no display
// can be opened, as a desktop program cannot run without one.
std::unique_ptr<shell::Backend> make_gtk_backend();

}  // namespace qv::gtk
