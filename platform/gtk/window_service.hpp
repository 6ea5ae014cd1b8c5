// The shell's built-in "window" service on GTK: the actions and queries the page may
// call as "plugin:window|<command>" with an optional `label` (default: the calling
// window). Commands a GTK window cannot answer are left to the shell's
// "Command {} not found".
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/gtk/app_window.hpp"
#include "platform/shell/service.hpp"

namespace qv::gtk {

using WindowTable = std::map<std::string, std::unique_ptr<AppWindow>, std::less<>>;

// The service over the backend's windows; `windows` outlives it.
std::unique_ptr<shell::Service> make_window_service(const WindowTable& windows);

}  // namespace qv::gtk
