// The web view's session: one WebKit context per application, keeping its data
// (local storage, caches) under the application folder, serving our URI scheme from the
// embedded assets as a secure origin (and the bridge's large calls on it), and saving
// the page's downloads into the user's download folder without a prompt.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

#include "platform/gtk/bridge_request.hpp"
#include "platform/shell/app.hpp"

namespace qv::gtk {

// A new context for `app`. The scheme handler answers from app.context().assets, which
// outlives the context, and serves the bridge path to the windows `window_of` names.
WebKitWebContext* create_web_context(shell::Application& app, WindowOfView window_of);

// The address of a page of the web UI: ORIGIN + "/" + page.
std::string page_address(std::string_view page);

// Whether an address belongs to the program's own origin: our scheme and host, or a
// blob address made by a page of that origin.
bool is_own_origin(std::string_view uri);

// Where a download named `suggested` lands in `folder`: its last path component (a
// name that is empty, "." or ".." becomes "download"), or, when that file exists, the
// first free "stem (n).ext" with n = 1, 2, ...
std::filesystem::path download_destination(const std::filesystem::path& folder, std::string_view suggested);

// The user's download folder: the desktop session's, else ~/Downloads.
std::filesystem::path download_folder();

}  // namespace qv::gtk
