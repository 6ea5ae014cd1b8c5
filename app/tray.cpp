// The tray icon's setup and click rule, on the backend's primitives only.
#include "app/tray.hpp"

#include <cstdio>
#include <string>

#include "app/tray_png.hpp"

namespace qv::app {

// A view over the compiled-in bytes; the span does not own them.
std::span<const unsigned char> tray_icon_png() { return TRAY_PNG; }

// The picture is decoded before any icon is made, so a picture that does not decode leaves the
// tray untouched and start-up carries on.
Result<Unit> setup_tray_with(shell::Application& app, std::span<const unsigned char> png) {
  shell::Backend& backend = app.backend();
  auto image = backend.decode_png(png);
  if (!image) {
    // Built as one string and flushed at once, so the diagnostic reaches standard error as a
    // single line even if the process ends soon after; setup still reports success.
    std::string line = std::string(TRAY_ICON_FAILED) + image.error() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return Unit{};
  }
  // The decoded image is moved into the icon, so `image` must not be used after this line.
  shell::TrayIcon icon{std::move(image).value(), std::string(TRAY_TOOLTIP)};
  (void)backend.create_tray_icon(icon, on_tray_click);  // a failure leaves the app without an icon
  return Unit{};
}

Result<Unit> setup_tray(shell::Application& app) { return setup_tray_with(app, tray_icon_png()); }

void on_tray_click(shell::Application& app, const shell::TrayEvent& event) {
  // Only a completed left click (the button's release) acts; presses, other buttons and other
  // event kinds return at once.
  if (event.kind != shell::TrayEventKind::click || event.button != shell::MouseButton::left ||
      event.state != shell::ButtonState::up)
    return;
  // Looked up by name on each click, so a window that does not exist then makes the click do
  // nothing.
  shell::WindowHandle* window = app.backend().window(TRAY_WINDOW);
  if (!window) return;
  window->show();
  window->set_focus();
}

}  // namespace qv::app
