// The setup hook and the tray icon: one icon with the compiled-in picture and the
// tooltip "Quorvanel", no menu and no title; the release of the left button on it shows
// the window "main" and gives it the focus. Nothing here can stop the application.
#pragma once

#include <span>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell/app.hpp"

namespace qv::app {

inline constexpr std::string_view TRAY_TOOLTIP = "Quorvanel";
// Written as TRAY_ICON_FAILED + the decoder's error + "\n" to standard error.
inline constexpr std::string_view TRAY_ICON_FAILED = "Failed to load tray icon: ";
inline constexpr std::string_view TRAY_WINDOW = "main";

// The compiled-in 256 x 256 RGBA PNG (icons/tray.png).
std::span<const unsigned char> tray_icon_png();

// The setup hook: the tray icon from the compiled-in PNG. Always succeeds: an image
// that does not decode writes one line to standard error and makes no icon; an icon
// that cannot be created is ignored.
Result<Unit> setup_tray(shell::Application& app);

// setup_tray with another picture (tests give it one that does not decode).
Result<Unit> setup_tray_with(shell::Application& app, std::span<const unsigned char> png);

// The tray handler: on the release of the left button only, shows the window "main"
// and then gives it the focus; every other event, and a missing window, does nothing.
void on_tray_click(shell::Application& app, const shell::TrayEvent& event);

}  // namespace qv::app
