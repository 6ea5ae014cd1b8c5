// Large calls from the page by a request of our own scheme: the page's bridge POSTs the
// call's message (the window's bridge key, then {id, cmd, args} as JSON text) to
// BRIDGE_PATH, and the answer is the response: status 200 with the value's JSON text, or
// 422 with the error as a JSON string, both in ASCII. The engine carries a request body
// faster than a script message of the same size. Only our own page, in one of our open
// windows, is served, and of it only the top frame, which alone knows the key.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string_view>

namespace qv::gtk {

class AppWindow;

// The open window whose web view is `view`, or null.
using WindowOfView = std::function<AppWindow*(WebKitWebView*)>;

// Who sent a request of the bridge path, as the engine tells it.
struct BridgeCaller {
  bool our_window = false;                 // its web view is the view of one of our open windows
  std::string_view page;                   // the address that view shows
  std::string_view method;                 // the request's HTTP method
  std::optional<std::string_view> origin;  // the Origin header, when the engine sent one
};

enum class BridgeVerdict {
  serve,
  refuse_caller,  // 403, and no call runs
  refuse_method,  // 405: only POST carries a call
};

// Our window showing our own page, and, when an Origin is given, our origin in it.
// A caller is judged before its method.
BridgeVerdict judge_bridge_request(const BridgeCaller& caller);

// Answers one request of the bridge path: judges its caller, reads its body without
// holding up the main loop, and makes the call in the calling window. On the main thread;
// a window closed before the answer only drops the request.
void serve_bridge_request(WebKitURISchemeRequest* request, const WindowOfView& window_of);

}  // namespace qv::gtk
