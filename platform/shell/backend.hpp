// A window backend: the handful of primitives a platform must offer the shell. The
// desktop backend (GTK + WebKitGTK) and the development host implement it; everything
// else lives once, in the shell core.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/shell/json.hpp"

namespace qv::shell {

class Application;

// A window found by its label.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual void show() = 0;
  virtual void set_focus() = 0;
};

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::click;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;
};

struct Image {
  std::vector<unsigned char> rgba;
  int width = 0, height = 0;
};

struct TrayIcon {
  Image image;
  std::string tooltip;
};

using TrayHandler = std::function<void(Application&, const TrayEvent&)>;

enum class DialogKind { open, save, message };

// The failure of an optional desktop service the backend does not offer.
inline constexpr std::string_view NOT_OFFERED = "not offered by this window backend";

class Backend {
 public:
  virtual ~Backend() = default;

  // Runs `fn` on the main thread (the event loop's); callable from any thread.
  virtual void dispatch(std::function<void()> fn) = 0;

  // Runs the event loop until the application exits and returns the exit status. On the
  // loop's first ready event it creates the configured windows, then calls app.ready().
  virtual int run(Application& app) = 0;

  // The window with this label, or null.
  virtual WindowHandle* window(std::string_view label) = 0;

  // The optional desktop services below each have a body for a backend that does not
  // offer them: it fails with NOT_OFFERED (or, for the decoder, its own text), so a
  // backend overrides only what its platform has.

  // Decodes PNG bytes into RGBA pixels, rows from the top; the decoder's error text on
  // failure. A backend without a decoder fails every image.
  virtual Result<Image> decode_png(std::span<const unsigned char> png) {
    (void)png;
    return fail("no PNG decoder in this window backend");
  }

  // Shows a tray icon; `handler` runs on the main thread for each of its events.
  virtual Result<Unit> create_tray_icon(const TrayIcon& icon, TrayHandler handler) {
    (void)icon, (void)handler;
    return fail(std::string(NOT_OFFERED));
  }

  // Window-bound services. Called on the main thread; `done` runs on the main thread.
  // `options` are the page's options object as the dialog service received it.
  virtual void show_dialog(DialogKind kind, const Json& options, std::function<void(Result<Json>)> done) {
    (void)kind, (void)options;
    done(fail(std::string(NOT_OFFERED)));
  }
  virtual Result<std::string> read_clipboard_text() { return fail(std::string(NOT_OFFERED)); }
  virtual Result<Unit> write_clipboard_text(std::string_view text) {
    (void)text;
    return fail(std::string(NOT_OFFERED));
  }
  virtual Result<Unit> notify(std::string_view title, std::string_view body) {
    (void)title, (void)body;
    return fail(std::string(NOT_OFFERED));
  }
  // Opens an address in the system's default program (the caller has checked it).
  virtual Result<Unit> open_url(std::string_view url) {
    (void)url;
    return fail(std::string(NOT_OFFERED));
  }
};

}  // namespace qv::shell
