// The development host's part of the bridge script (see platform/shell/bridge_script.hpp)
// that it puts before every page script: each message is posted to "/__bridge" with the
// run's token, and the answer {"ok": ...} gives the value or the error text. The token
// comes from the page address (and is kept in session storage for reloads); the script
// itself holds no secret.
#pragma once

#include <string_view>

namespace qv::devhost {

// Chromium uploads a long text sooner from a Blob than from the string itself (from
// about 64 Ki characters; a 27 MB call in half the time); the bytes sent are the same.
inline constexpr std::string_view BRIDGE_TRANSPORT = R"js(() => {
    const KEY = "quorvanel.devhost.token";
    const fromAddress = new URLSearchParams(window.location.search).get("token");
    if (fromAddress) window.sessionStorage.setItem(KEY, fromAddress);
    const token = fromAddress || window.sessionStorage.getItem(KEY) || "";
    const LONG_BODY = 65536;
    const request = window.fetch.bind(window);
    const bodyJson = Function.prototype.call.bind(Response.prototype.json);
    return (message) => request("/__bridge", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Bridge-Token": token },
      body: message.length < LONG_BODY ? message : new Blob([message]),
    }).then((response) => {
      if (!response.ok) throw `The development host refused the call (HTTP ${response.status})`;
      return bodyJson(response).then((answer) => {
        if (answer.ok) return answer.value;
        throw String(answer.error);
      });
    });
  })js";

// Put as the first element of the page's head.
inline constexpr std::string_view BRIDGE_TAG = R"(<script src="/__bridge.js"></script>)";

}  // namespace qv::devhost
