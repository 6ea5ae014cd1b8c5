// The desktop backend's fixed names and texts in one place: the page's origin, the
// bridge's message channel and transport, and the texts the backend answers with.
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

// The window's part of the bridge script (see platform/shell/bridge_script.hpp): a
// function of the window's bridge key that returns the send function. Every message
// starts with the key, which only this script knows, so that only the window's top frame
// (the one frame it is injected into) is answered. What it calls (the handler, fetch,
// JSON) is captured before page scripts run, so a page cannot swap it. By script message
// the host answers with [1, the value's JSON text] or [0, the error text as a JSON
// string]; by request with the same text as the body, status 200 for a value and any
// other for an error. A message longer than LARGE_MESSAGE characters goes by request,
// which the engine carries faster from about that size on (measured: a script message is
// sooner at 4 Ki characters, a request at 16 Ki, in half the time at 64 Ki, a quarter at
// 4 Mi); a shorter one by script message.
inline constexpr std::string_view BRIDGE_TRANSPORT = R"JS((key) => {
    const LARGE_MESSAGE = 16384;
    const ADDRESS = 'quorvanel://localhost/__bridge';
    const channel = window.webkit.messageHandlers.qv;
    const post = channel.postMessage.bind(channel);
    const request = window.fetch.bind(window);
    const bodyText = Function.prototype.call.bind(Response.prototype.text);
    const parse = JSON.parse;
    const settle = (answer) => {
      const value = parse(answer[1]);
      if (answer[0] === 1) return value;
      throw value;
    };
    const send = (message) => request(ADDRESS, { method: 'POST', body: message })
      .then((response) => bodyText(response).then((text) => [response.status === 200 ? 1 : 0, text]));
    // From the page's beforeunload on, every message goes by script message, which reaches
    // the host before the window's close; a request might not.
    let leaving = false;
    window.addEventListener('beforeunload', () => { leaving = true; });
    return (message) => (message.length > LARGE_MESSAGE && !leaving ? send(key + message) : post(key + message)).then(settle);
  })JS";
static_assert(BRIDGE_TRANSPORT.find("'quorvanel://localhost/__bridge'") != std::string_view::npos,
              "the bridge script posts to ORIGIN + BRIDGE_PATH");

// A bridge message that is not {id, cmd, args}.
inline constexpr std::string_view INVALID_MESSAGE = "Invalid bridge message: ";
// The "window" service: a label naming no window.
inline constexpr std::string_view WINDOW_NOT_FOUND = "window not found";
// Start-up without a display.
inline constexpr std::string_view NO_DISPLAY = "Failed to start the window system: cannot open the display";
// A call from anyone but our own page in one of our windows: a request of the bridge path
// from elsewhere, or a message of either channel without the window's bridge key.
inline constexpr std::string_view BRIDGE_REFUSED = "Bridge request refused: not from the program's own page";
// A request of the bridge path by another method than POST.
inline constexpr std::string_view BRIDGE_NOT_POST = "Bridge requests are made with POST";
// Shown in the window in place of the page when the page's process keeps ending.
inline constexpr std::string_view PAGE_ENDED =
    "The page stopped working several times in a row and was not started again. Your notes are saved. "
    "Close Quorvanel and open it again.";
// A scheme request for a path that names no asset.
inline constexpr std::string_view ASSET_NOT_FOUND = "asset not found";

}  // namespace qv::gtk
