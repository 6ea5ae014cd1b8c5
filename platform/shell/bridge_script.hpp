// The page's side of the bridge, the same for every backend: the script that defines
// `window.__qvBridge.invoke(cmd, args) -> Promise` before any page script runs. It numbers
// each call, writes its message ({id, cmd, args} as JSON text) and settles the promise
// with the value or one plain error text; a call whose arguments cannot become JSON
// rejects like any other. How a message reaches the host and its answer comes back is
// the backend's: its transport. The per-run secret that a transport carries is made and
// checked here too.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qv::shell {

// The whole script around `transport`: the source of a function of no arguments, run
// once before any page script, that returns the send function `(message) => Promise`,
// resolving with the answer's value or rejecting with the host's error.
std::string bridge_script(std::string_view transport);

// A new secret of 64 hexadecimal characters (32 random bytes).
Result<std::string> new_secret();

// Whether `given` is `secret`, compared in a time that does not depend on where they
// differ, so that a wrong guess tells nothing of how much of it was right.
bool same_secret(std::string_view given, std::string_view secret);

}  // namespace qv::shell
