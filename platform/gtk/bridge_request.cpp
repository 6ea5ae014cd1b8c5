// The bridge path of our scheme: the caller judged, the body read in pieces on the main
// loop, the call made in the calling window and answered in the response.
#include "platform/gtk/bridge_request.hpp"

#include <libsoup/soup.h>

#include <memory>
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
constexpr unsigned VALUE = 200, REJECTED = 422, REFUSED = 403, NOT_POST = 405;
// The body is already in memory: each read is one copy of this much, one turn of the loop.
constexpr gsize READ_SIZE = gsize(1) << 20;
// More than a byte array holds.
constexpr std::string_view MESSAGE_TOO_LARGE = "the message is larger than 4 GiB";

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
    respond(request_, status, ANSWER_TYPE, page_text(std::move(answer)));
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

// The whole body read, or the reason its read failed: the call, in the window that sent it.
void make_call(std::unique_ptr<BodyRead> read, Result<std::string_view> body) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&read->view));
  AppWindow* window = view ? read->window_of(view) : nullptr;
  if (view) g_object_unref(view);
  if (!window) return respond(read->request, REFUSED, ANSWER_TYPE, shell::json_string(BRIDGE_REFUSED));
  auto answer = std::make_unique<RequestAnswer>(read->request);
  if (!body) return window->call(fail(body.error()), std::move(answer));
  window->take(*body, std::move(answer));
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
  std::string_view body(reinterpret_cast<const char*>(read->bytes->data), read->used);
  make_call(std::move(read), body);
}

void read_more(std::unique_ptr<BodyRead> read) {
  if (read->used > G_MAXUINT - READ_SIZE) return make_call(std::move(read), fail(std::string(MESSAGE_TOO_LARGE)));
  g_byte_array_set_size(read->bytes, guint(read->used + READ_SIZE));
  guint8* into = read->bytes->data + read->used;
  GInputStream* stream = read->stream;
  g_input_stream_read_async(stream, into, READ_SIZE, G_PRIORITY_DEFAULT, nullptr, on_read, read.release());
}

}  // namespace

BridgeVerdict judge_bridge_request(const BridgeCaller& caller) {
  if (!caller.our_window || !is_own_origin(caller.page)) return BridgeVerdict::refuse_caller;
  if (caller.origin && *caller.origin != ORIGIN) return BridgeVerdict::refuse_caller;
  if (caller.method != "POST") return BridgeVerdict::refuse_method;
  return BridgeVerdict::serve;
}

void serve_bridge_request(WebKitURISchemeRequest* request, const WindowOfView& window_of) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  BridgeCaller caller{view && window_of(view), page ? page : "", method ? method : "",
                      origin ? std::optional<std::string_view>(origin) : std::nullopt};
  switch (judge_bridge_request(caller)) {
    case BridgeVerdict::refuse_caller:
      return respond(request, REFUSED, ANSWER_TYPE, shell::json_string(BRIDGE_REFUSED));
    case BridgeVerdict::refuse_method:
      return respond(request, NOT_POST, ANSWER_TYPE, shell::json_string(BRIDGE_NOT_POST));
    case BridgeVerdict::serve:
      break;
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) body = g_memory_input_stream_new();  // no body: read as empty, rejected as no message
  read_more(std::make_unique<BodyRead>(request, body, view, window_of));
}

}  // namespace qv::gtk
