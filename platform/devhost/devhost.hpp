// The development host: a window backend without a window. It serves the embedded web
// UI on 127.0.0.1 and carries the page's bridge calls over HTTP ("POST /__bridge" with
// the run's token) into the same call gate and services as the desktop window, as the
// program's own page in window "main". Its own "main" thread runs dispatched work one
// function at a time; HTTP threads hand calls to it and wait for their answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell/backend.hpp"

namespace qv::devhost {

inline constexpr std::string_view READY_PREFIX = "QUORVANEL_DEVHOST ";
inline constexpr std::string_view TOKEN_HEADER = "X-Bridge-Token";
inline constexpr std::string_view NO_DIALOG = "No dialog can be shown here";
inline constexpr std::string_view NO_LINK = "No link can be opened here";

class DevHost : public shell::Backend {
 public:
  // Shuts the server down and ends the loop; callable from any thread (signal handling).
  virtual void stop() = 0;
  virtual std::uint16_t port() const = 0;
  virtual const std::string& token() const = 0;
};

// Binds 127.0.0.1:`port` (0: a free port) with a new random token. Fails with a text
// naming the address when the port cannot be bound. The readiness line
// "QUORVANEL_DEVHOST http://127.0.0.1:PORT/?token=TOKEN" is printed by run(), once the
// server accepts calls.
Result<std::unique_ptr<DevHost>> make_devhost(std::uint16_t port);

// The page with the bridge tag as the first element of its head (or first of all when it
// has no head).
std::string inject_bridge_tag(std::string_view page);

}  // namespace qv::devhost
