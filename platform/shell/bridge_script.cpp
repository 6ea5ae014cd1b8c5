// The bridge script's common part and the secrets its transports carry.
#include "platform/shell/bridge_script.hpp"

#include <sys/random.h>

#include <cerrno>

#include "base/hex.hpp"

namespace qv::shell {
namespace {

// What it calls (JSON, the promise's rejection) is captured before page scripts run, so a
// page cannot swap it; the transport captures its own.
constexpr std::string_view OPENING = R"JS((() => {
  "use strict";
  const stringify = JSON.stringify;
  const reject = Promise.reject.bind(Promise);
  const plain = (error) =>
    typeof error === "string" ? error : error && typeof error.message === "string" ? error.message : String(error);
  const failure = (error) => { throw plain(error); };
  const send = ()JS";

// CLOSING first closes the parenthesis that OPENING left open after `send =`, then calls the
// transport's function once, so `send` is whatever that function returns. Ids start at 1,
// undefined arguments become {}, and a send rejection is turned into plain text. The bridge object
// is frozen and defined as non-writable and non-configurable, so later page scripts cannot replace
// it.
constexpr std::string_view CLOSING = R"JS()();
  let nextId = 0;
  const invoke = (cmd, args) => {
    const id = ++nextId;
    let message;
    try {
      message = stringify({ id, cmd, args: args === undefined ? {} : args });
    } catch (error) {
      return reject(String(error));
    }
    return send(message).then(null, failure);
  };
  Object.defineProperty(window, "__qvBridge", {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view transport) {
  std::string script;
  script.reserve(OPENING.size() + transport.size() + CLOSING.size());
  script += OPENING;
  script += transport;
  script += CLOSING;
  return script;
}

// Keeps calling getrandom until all 32 bytes are filled, because one call may return fewer; it
// retries when a signal interrupts it, and any other failure gives no secret. Each byte becomes
// two hex characters, high nibble first.
Result<std::string> new_secret() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("no random bytes for a secret");
    }
    got += std::size_t(n);
  }
  std::string secret;
  for (unsigned char b : bytes) {
    secret.push_back(hex_digit(b >> 4));
    secret.push_back(hex_digit(b & 15));
  }
  return secret;
}

// A length mismatch returns at once; otherwise every byte pair is XORed into `diff` with no early
// exit, so equal lengths always take the full loop.
bool same_secret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}

}  // namespace qv::shell
