// The bridge script the development host puts before every page script: it defines
// `window.__qvBridge.invoke(cmd, args)`, which posts the call to "/__bridge" with the
// run's token and resolves with the value or rejects with one plain error text. The
// token comes from the page address (and is kept in session storage for reloads); the
// script itself holds no secret.
#pragma once

#include <string_view>

namespace qv::devhost {

inline constexpr std::string_view BRIDGE_SCRIPT = R"js((() => {
  "use strict";
  const KEY = "quorvanel.devhost.token";
  const fromAddress = new URLSearchParams(window.location.search).get("token");
  if (fromAddress) window.sessionStorage.setItem(KEY, fromAddress);
  const token = fromAddress || window.sessionStorage.getItem(KEY) || "";
  // Chromium uploads a long text sooner from a Blob than from the string itself (from
  // about 64 Ki characters; a 27 MB call in half the time); the bytes sent are the same.
  const LONG_BODY = 65536;
  let nextId = 1;
  const invoke = (cmd, args) => {
    const id = nextId++;
    const text = JSON.stringify({ id, cmd, args: args ?? {} });
    return fetch("/__bridge", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Bridge-Token": token },
      body: text.length < LONG_BODY ? text : new Blob([text]),
    })
      .then(async (response) => {
        if (!response.ok) throw `The development host refused the call (HTTP ${response.status})`;
        const answer = await response.json();
        if (answer.ok) return answer.value;
        throw String(answer.error);
      })
      .catch((error) => {
        throw typeof error === "string" ? error : String(error && error.message ? error.message : error);
      });
  };
  Object.defineProperty(window, "__qvBridge", { value: Object.freeze({ invoke }), enumerable: false });
})();
)js";

// Put as the first element of the page's head.
inline constexpr std::string_view BRIDGE_TAG = R"(<script src="/__bridge.js"></script>)";

}  // namespace qv::devhost
