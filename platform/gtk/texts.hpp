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

// Where the bridge posts large calls (see bridge_request.hpp).
inline constexpr std::string_view BRIDGE_PATH = "/__bridge";

// The bridge the page calls: window.__qvBridge.invoke(cmd, args) -> Promise. Injected
// before any page script. What it calls (the handler, fetch, JSON) is captured before page
// scripts run, so a page cannot swap it. By script message the host answers with [1, the
// value's JSON text] or [0, the error text as a JSON string]; by request with the same
// text as the body, status 200 for a value and any other for an error. A message longer
// than LARGE_MESSAGE characters goes by request, which the engine carries faster from
// about that size on (measured: a script message is sooner at 4 Ki characters, a request
// at 16 Ki, in half the time at 64 Ki, a quarter at 4 Mi); a shorter one by script message.
inline constexpr const char* BRIDGE_SCRIPT = R"JS((() => {
  const LARGE_MESSAGE = 16384;
  const ADDRESS = 'quorvanel://localhost/__bridge';
  const channel = window.webkit.messageHandlers.qv;
  const post = channel.postMessage.bind(channel);
  const request = window.fetch.bind(window);
  const bodyText = Function.prototype.call.bind(Response.prototype.text);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const settle = (answer) => {
    const value = parse(answer[1]);
    if (answer[0] === 1) return value;
    throw value;
  };
  const failure = (error) => {
    throw error && typeof error.message === 'string' ? error.message : String(error);
  };
  const send = (message) => request(ADDRESS, { method: 'POST', body: message })
    .then((response) => bodyText(response).then((text) => [response.status === 200 ? 1 : 0, text]));
  // From the page's beforeunload on, every message goes by script message, which reaches
  // the host before the window's close; a request might not.
  let leaving = false;
  window.addEventListener('beforeunload', () => { leaving = true; });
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
      return (message.length > LARGE_MESSAGE && !leaving ? send(message) : post(message)).then(settle).then(null, failure);
    },
  });
  Object.defineProperty(window, '__qvBridge', { value: bridge, writable: false, configurable: false, enumerable: false });
})();)JS";
static_assert(std::string_view(BRIDGE_SCRIPT).find("'quorvanel://localhost/__bridge'") != std::string_view::npos,
              "the bridge script posts to ORIGIN + BRIDGE_PATH");

// A bridge message that is not {id, cmd, args}.
inline constexpr std::string_view INVALID_MESSAGE = "Invalid bridge message: ";
// The "window" service: a label naming no window.
inline constexpr std::string_view WINDOW_NOT_FOUND = "window not found";
// Start-up without a display.
inline constexpr std::string_view NO_DISPLAY = "Failed to start the window system: cannot open the display";
// A request of the bridge path from anyone but our own page in one of our windows.
inline constexpr std::string_view BRIDGE_REFUSED = "Bridge request refused: not from the program's own page";
// A request of the bridge path by another method than POST.
inline constexpr std::string_view BRIDGE_NOT_POST = "Bridge requests are made with POST";
// A scheme request for a path that names no asset.
inline constexpr std::string_view ASSET_NOT_FOUND = "asset not found";

}  // namespace qv::gtk
