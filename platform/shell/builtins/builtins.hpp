// The shell's own built-in services that every backend has: "app" (the application's
// identity queries) and "path" (path arithmetic and the well-known folders). The
// window-bound built-ins ("window") come from the backend; the other built-in names the
// permission table grants (event, webview, image, resources, menu, tray) have no service,
// so the shell answers them "Command {} not found".
#pragma once

#include <memory>
#include <string_view>

#include "platform/shell/service.hpp"

namespace qv::shell {

// The shell's own version, answered by "plugin:app|shell_version".
inline constexpr std::string_view SHELL_VERSION = "1.0.0";

// "plugin:app|<command>": version, name, shell_version, identifier, bundle_type,
// register_listener, remove_listener, supports_multiple_windows.
std::unique_ptr<Service> make_app_service();

// "plugin:path|<command>": resolve_directory, resolve, normalize, join, dirname, extname,
// basename, is_absolute.
std::unique_ptr<Service> make_path_service();

}  // namespace qv::shell
