// The checks on a request's head and the reading of its body.
#include "platform/devhost/http_request.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/devhost/devhost.hpp"
#include "platform/services/common/json_text.hpp"
#include "platform/shell/bridge_script.hpp"

namespace qv::devhost {
namespace {

// A header that was not sent comes back as an empty text, so callers need no null check.
std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

}  // namespace

bool has_token(MHD_Connection* connection, std::string_view token) {
  return shell::same_secret(header(connection, TOKEN_HEADER.data()), token);
}

std::optional<Answer> screen(MHD_Connection* connection, std::string_view path, std::string_view method,
                             std::span<const std::string> hosts, std::string_view token) {
  std::optional<Answer> refused;
  const std::string host = header(connection, MHD_HTTP_HEADER_HOST);
  const bool post_only = path == BRIDGE_PATH || path == DIALOG_PATH;
  // The Host check comes first: an unknown Host is refused before the method or token are looked
  // at.
  if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) {
    refused = closing_answer(403, "Forbidden");
  } else if (post_only ? method != MHD_HTTP_METHOD_POST
                       : method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD) {
    refused = closing_answer(405, "Method Not Allowed");
    refused->add_header(MHD_HTTP_HEADER_ALLOW, post_only ? "POST" : "GET, HEAD");
  } else if (post_only && !has_token(connection, token)) {
    refused = closing_answer(403, "Forbidden");
  }
  return refused;
}

std::size_t announced_length(MHD_Connection* connection) {
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  // A value too large for strtoull comes back as its maximum, above MAX_BODY, so the caller
  // refuses it with 413.
  return length ? std::strtoull(length, nullptr, 10) : MAX_BODY;
}

void Upload::take(const char* data, std::size_t size) {
  // Once refused, each further piece is dropped unread.
  if (refused) return;
  // Written as a subtraction so it cannot overflow; body.size() never exceeds MAX_BODY. For
  // example, with 500 MiB held, 20 MiB more is refused.
  if (size > MAX_BODY - body.size()) return refuse(closing_answer(413, TOO_LARGE));
  try {
    const std::size_t need = body.size() + size;
    if (need > body.capacity())
      services::reserve_text(body, std::max(need, std::min(2 * body.capacity(), announced)));
    body.append(data, size);
  } catch (const std::bad_alloc&) {
    refuse(closing_answer(503, NO_MEMORY));
  }
}

void Upload::refuse(Answer answer) {
  // Swapping with an empty string gives the memory back; clear() would keep the capacity.
  std::string().swap(body);
  refused = std::move(answer);
}

}  // namespace qv::devhost
