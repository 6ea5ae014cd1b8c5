// Reading a request to the development host: the checks on its head before any body is
// read (Host header, method, token), and its body as it arrives, within the largest size
// taken and the memory there is.
#pragma once

#include <microhttpd.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/devhost/http_answer.hpp"

namespace qv::devhost {

// The two paths that take a POST with the token; every other path is an asset.
inline constexpr std::string_view BRIDGE_PATH = "/__bridge";
inline constexpr std::string_view DIALOG_PATH = "/__devhost/dialog";

// The largest body taken: above the call that exports 100,000 notes (about 270 MiB).
inline constexpr std::size_t MAX_BODY = std::size_t(512) << 20;
inline constexpr std::string_view TOO_LARGE = "Content Too Large";
inline constexpr std::string_view NO_MEMORY = "Service Unavailable: no memory for the request";

// Before any body is read: the Host header (one of `hosts`), the method, the token. The
// refusal of a request that goes no further, after which the connection closes; nothing
// when the request may go on.
std::optional<Answer> screen(MHD_Connection* connection, std::string_view path, std::string_view method,
                             std::span<const std::string> hosts, std::string_view token);

// Whether the request carries the run's token.
bool has_token(MHD_Connection* connection, std::string_view token);

// The Content-Length the request announced, MAX_BODY when it sent none.
std::size_t announced_length(MHD_Connection* connection);

// A request whose body is being received: the bridge's or the dialog queue's.
struct Upload {
  std::string path;
  std::string body;
  std::size_t announced = MAX_BODY;  // the Content-Length, when one was sent
  // The answer when the body is refused part way (too large, no memory for it): the rest
  // of it is read and dropped.
  std::optional<Answer> refused;

  // Grows the body with what arrived, at most doubling and never beyond the announced
  // length: a claimed length reserves nothing before its bytes come.
  void take(const char* data, std::size_t size);

 private:
  void refuse(Answer answer);
};

}  // namespace qv::devhost
