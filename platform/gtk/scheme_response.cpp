// Responses of our scheme.
#include "platform/gtk/scheme_response.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <utility>

#include "platform/gtk/owned_bytes.hpp"

namespace qv::gtk {
namespace {

// The engine takes a response without a status text as 200, whatever its code.
void finish(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, GBytes* bytes) {
  // finish takes over the caller's reference to `bytes` and drops it at the end, along with its
  // own stream and response.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  std::string full(content_type);
  // Parameters after ';' are cut for the MIME type, so "text/html; charset=utf-8" gives
  // "text/html", while the header keeps the full text.
  std::string mime = full.substr(0, full.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", full.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  // The code and its standard phrase are set together, such as 404 with "Not Found".
  webkit_uri_scheme_response_set_status(response, status, soup_status_get_phrase(status));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

// Both overloads move the body into GBytes, which frees it with the last reference, so the engine
// reads it without a copy.
void respond(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, std::string body) {
  finish(request, status, content_type, owned_bytes(std::move(body)));
}

void respond(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type,
             std::vector<unsigned char> body) {
  finish(request, status, content_type, owned_bytes(std::move(body)));
}

}  // namespace qv::gtk
