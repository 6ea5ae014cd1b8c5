// The bridge path of our scheme: the caller judged, the body read in pieces on the main
// loop, the call made in the calling window and answered in the response.
#include "platform/gtk/bridge_request.hpp"

#include <libsoup/soup.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gtk/app_window.hpp"
#include "platform/gtk/page_answer.hpp"
#include "platform/gtk/scheme_response.hpp"
#include "platform/gtk/texts.hpp"
#include "platform/gtk/web_context.hpp"

namespace qv::gtk {
namespace {

constexpr std::string_view ANSWER_TYPE = "application/json; charset=utf-8";
constexpr unsigned VALUE = 200, REJECTED = 422, REFUSED = 403, NOT_FOUND = 404, WRONG_METHOD = 405;
// The body is already in memory: each read is one copy of this much, one turn of the loop.
constexpr gsize READ_SIZE = gsize(1) << 20;
// More than a byte array holds.
constexpr std::string_view MESSAGE_TOO_LARGE = "the message is larger than 4 GiB";
// A held answer's number that names none: fetched already, or never held for this page.
constexpr std::string_view NO_HELD_ANSWER = "no answer is held under this number";

// Every response of the bridge is one call's answer, never to be reused by the engine:
// kept, a large one would stay in the page's process.
void answer_request(WebKitURISchemeRequest* request, unsigned status, std::string text) {
  respond(request, status, ANSWER_TYPE, std::move(text), Caching::no_store);
}

// The page's promise for one call by request: the request, finished with the answer.
class RequestAnswer final : public PageAnswer {
 public:
  explicit RequestAnswer(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~RequestAnswer() override { g_object_unref(request_); }
  RequestAnswer(const RequestAnswer&) = delete;
  RequestAnswer& operator=(const RequestAnswer&) = delete;

  void deliver(shell::Answer answer) override {
    unsigned status = answer.ok ? VALUE : REJECTED;
    answer_request(request_, status, page_text(std::move(answer)));
  }

 private:
  WebKitURISchemeRequest* request_;
};

// One body being read. The view is held weakly: its window may close meanwhile.
struct BodyRead {
  BodyRead(WebKitURISchemeRequest* r, GInputStream* s, WebKitWebView* view, WindowOfView w)
      : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))), stream(s), window_of(std::move(w)) {
    g_weak_ref_init(&this->view, view);
  }
  ~BodyRead() {
    g_byte_array_unref(bytes);
    g_weak_ref_clear(&view);
    g_object_unref(stream);
    g_object_unref(request);
  }
  BodyRead(const BodyRead&) = delete;
  BodyRead& operator=(const BodyRead&) = delete;

  WebKitURISchemeRequest* request;
  GInputStream* stream;
  GWeakRef view;
  WindowOfView window_of;
  GByteArray* bytes = g_byte_array_new();  // grown by realloc, which moves large blocks without copying
  std::size_t used = 0;
};

// The whole body read (or its read failed): the call, in the window that sent it.
void make_call(std::unique_ptr<BodyRead> read, Result<shell::CallMessage> message) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&read->view));
  AppWindow* window = view ? read->window_of(view) : nullptr;
  if (view) g_object_unref(view);
  if (!window) return answer_request(read->request, REFUSED, shell::json_string(BRIDGE_REFUSED));
  window->call(std::move(message), std::make_unique<RequestAnswer>(read->request));
}

void read_more(std::unique_ptr<BodyRead> read);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* error = nullptr;
  gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (got < 0) {
    std::string reason = error ? error->message : "the request's body could not be read";
    if (error) g_error_free(error);
    return make_call(std::move(read), fail(std::move(reason)));
  }
  read->used += std::size_t(got);
  if (got > 0) return read_more(std::move(read));
  auto message = shell::parse_call_message(std::string_view(reinterpret_cast<const char*>(read->bytes->data), read->used));
  g_byte_array_set_size(read->bytes, 0);
  make_call(std::move(read), std::move(message));
}

void read_more(std::unique_ptr<BodyRead> read) {
  if (read->used > G_MAXUINT - READ_SIZE) return make_call(std::move(read), fail(std::string(MESSAGE_TOO_LARGE)));
  g_byte_array_set_size(read->bytes, guint(read->used + READ_SIZE));
  guint8* into = read->bytes->data + read->used;
  GInputStream* stream = read->stream;
  g_input_stream_read_async(stream, into, READ_SIZE, G_PRIORITY_DEFAULT, nullptr, on_read, read.release());
}

}  // namespace

BridgeVerdict judge_bridge_request(const BridgeCaller& caller, std::string_view method) {
  if (!caller.our_window || !is_own_origin(caller.page)) return BridgeVerdict::refuse_caller;
  if (caller.origin && *caller.origin != ORIGIN) return BridgeVerdict::refuse_caller;
  if (caller.method != method) return BridgeVerdict::refuse_method;
  return BridgeVerdict::serve;
}

namespace {

// Judges the caller of `request` for `method`; a refused request is answered here.
bool admitted(WebKitURISchemeRequest* request, WebKitWebView* view, const WindowOfView& window_of,
              std::string_view method) {
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  const char* used = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  BridgeCaller caller{view && window_of(view), page ? page : "", used ? used : "",
                      origin ? std::optional<std::string_view>(origin) : std::nullopt};
  switch (judge_bridge_request(caller, method)) {
    case BridgeVerdict::refuse_caller:
      answer_request(request, REFUSED, shell::json_string(BRIDGE_REFUSED));
      return false;
    case BridgeVerdict::refuse_method:
      answer_request(request, WRONG_METHOD, shell::json_string(method == "POST" ? BRIDGE_NOT_POST : HELD_NOT_GET));
      return false;
    case BridgeVerdict::serve:
      break;
  }
  return true;
}

// The number at the end of a held answer's path, or none.
std::optional<std::uint64_t> held_number(std::string_view path) {
  std::string_view digits = path.substr(HELD_ANSWER_PATH.size());
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

void serve_bridge_request(WebKitURISchemeRequest* request, const WindowOfView& window_of) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!admitted(request, view, window_of, "POST")) return;
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) body = g_memory_input_stream_new();  // no body: read as empty, rejected as no message
  read_more(std::make_unique<BodyRead>(request, body, view, window_of));
}

void serve_held_answer(WebKitURISchemeRequest* request, const WindowOfView& window_of) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!admitted(request, view, window_of, "GET")) return;
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::uint64_t> number = held_number(path ? path : "");
  std::optional<HeldAnswer> held = number ? window_of(view)->take_held_answer(*number) : std::nullopt;
  if (!held) return answer_request(request, NOT_FOUND, shell::json_string(NO_HELD_ANSWER));
  answer_request(request, held->ok ? VALUE : REJECTED, std::move(held->text));
}

}  // namespace qv::gtk
