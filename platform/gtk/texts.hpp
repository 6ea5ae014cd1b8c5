// The desktop backend's fixed names and texts in one place: the page's origin, the
// bridge's message channel and script, and the texts the backend answers with.
#pragma once

#include <string_view>

namespace qv::gtk {

// The program's own origin: every page and asset of the web UI is served from it.
inline constexpr std::string_view SCHEME = "quorvanel";
inline constexpr std::string_view HOST = "localhost";
inline constexpr std::string_view ORIGIN = "quorvanel://localhost";

// The script-message channel the injected bridge posts calls to.
inline constexpr const char* MESSAGE_HANDLER = "qv";

// The bridge the page calls: window.__qvBridge.invoke(cmd, args) -> Promise. Injected
// before any page script. The handler is captured before page scripts run, so a page
// cannot swap it. The host answers with [1, the value's JSON text] or [0, the error
// text as a JSON string].
inline constexpr const char* BRIDGE_SCRIPT = R"JS((() => {
  const channel = window.webkit.messageHandlers.qv;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  let nextId = 0;
  const bridge = Object.freeze({
    invoke(cmd, args) {
      const id = ++nextId;
      let message;
      try {
        message = stringify({ id, cmd, args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(String(error));
      }
      return post(message).then((answer) => {
        const value = parse(answer[1]);
        if (answer[0] === 1) return value;
        throw value;
      }, (error) => {
        throw error && typeof error.message === 'string' ? error.message : String(error);
      });
    },
  });
  Object.defineProperty(window, '__qvBridge', { value: bridge, writable: false, configurable: false, enumerable: false });
})();)JS";

// A bridge message that is not {id, cmd, args}.
inline constexpr std::string_view INVALID_MESSAGE = "Invalid bridge message: ";
// The "window" service: a label naming no window.
inline constexpr std::string_view WINDOW_NOT_FOUND = "window not found";
// Start-up without a display.
inline constexpr std::string_view NO_DISPLAY = "Failed to start the window system: cannot open the display";
// A scheme request for a path that names no asset.
inline constexpr std::string_view ASSET_NOT_FOUND = "asset not found";

}  // namespace qv::gtk
