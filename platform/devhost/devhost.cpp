// The development host's HTTP server (libmicrohttpd, a thread per connection) and its
// main-thread loop.
#include "platform/devhost/devhost.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "platform/devhost/bridge_script.hpp"
#include "platform/services/common/json_text.hpp"
#include "platform/shell/app.hpp"

namespace qv::devhost {
namespace {

constexpr char LOOPBACK[] = "127.0.0.1";
// A connection is cut when it has been silent this long without a whole request in:
// connections that never send one must not hold the server's places.
constexpr unsigned IDLE_SECONDS = 10;
// Once a request is in, a model-server call may take 60 s: the connection stays open
// well beyond that.
constexpr unsigned CONNECTION_SECONDS = 150;
// The largest body taken: above the call that exports 100,000 notes (about 270 MiB).
constexpr std::size_t MAX_BODY = std::size_t(512) << 20;
// Each connection's buffer, half of which takes the request as it arrives: a large body
// comes in with few reads of up to half a megabyte instead of thousands of small ones.
constexpr std::size_t CONNECTION_MEMORY = std::size_t(1) << 20;
constexpr std::string_view BRIDGE_PATH = "/__bridge";
constexpr std::string_view SCRIPT_PATH = "/__bridge.js";
constexpr std::string_view DIALOG_PATH = "/__devhost/dialog";
constexpr std::string_view DROPPED = "The call was dropped without an answer";
constexpr std::string_view TOO_LARGE = "Content Too Large";
constexpr std::string_view NO_MEMORY = "Service Unavailable: no memory for the request";
// The pieces a streamed answer is handed to the connection in.
constexpr std::size_t STREAM_BLOCK = std::size_t(16) << 10;

Result<std::string> random_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("no random bytes for the token");
    }
    got += std::size_t(n);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 15]);
  }
  return token;
}

// Compares in time independent of where the texts differ.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// One answer: status, headers and a body that the response owns until it is sent. The
// parts go out as they are, without being joined into one text first: an answer of tens
// of megabytes is sent from where the service wrote it. A streamed value's remaining text
// follows the parts as it is written, in chunks.
struct Answer {
  unsigned status = 200;
  std::vector<std::pair<const char*, std::string>> headers;
  std::vector<std::string> parts;
  std::shared_ptr<shell::ValueStream> rest;

  void add_header(const char* name, std::string value) { headers.emplace_back(name, std::move(value)); }
};

Answer text_answer(unsigned status, std::string_view text) {
  Answer answer;
  answer.status = status;
  answer.add_header(MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  answer.parts.push_back(std::string(text) + "\n");
  return answer;
}

// A refusal after which the connection closes, so whatever the client still sends is
// not read as a request.
Answer closing_answer(unsigned status, std::string_view text) {
  Answer answer = text_answer(status, text);
  answer.add_header(MHD_HTTP_HEADER_CONNECTION, "close");
  return answer;
}

Answer body_answer(std::string body, std::string content_type) {
  Answer answer;
  answer.add_header(MHD_HTTP_HEADER_CONTENT_TYPE, std::move(content_type));
  answer.parts.push_back(std::move(body));
  return answer;
}

constexpr std::string_view VALUE_OPENING = "{\"ok\":true,\"value\":";

std::string error_member(std::string_view text) { return "\"error\":" + shell::json_string(text) + "}"; }

// {"ok":true,"value":V} or {"ok":false,"error":"TEXT"}, V as the service wrote it.
Answer bridge_answer(shell::Answer result) {
  Answer answer;
  answer.add_header(MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  if (!result.ok) {
    answer.parts = {"{\"ok\":false," + error_member(result.payload)};
  } else if (result.rest) {
    answer.parts = {std::string(VALUE_OPENING), std::move(result.payload)};
    answer.rest = std::move(result.rest);
  } else {
    answer.parts = {std::string(VALUE_OPENING), std::move(result.payload), "}"};
  }
  return answer;
}

// A streamed answer being sent: its parts, then the value's remaining text piece by
// piece as the connection takes it, each piece written into the last part's buffer once
// that is sent (no buffer of the connection's own thread: its memory would stay with
// that thread's heap after the answer). A value that fails part way has sent part of an
// {"ok":true,...} answer already; it ends as {"ok":true,"value":V,"ok":false,"error":
// "TEXT"}, which a JSON reader takes as the failure with its text (the last of a
// repeated name holds), so the page still gets the call's own error.
struct Streamed {
  Answer answer;
  std::size_t part = 0;  // the part being sent
  std::size_t sent = 0;  // bytes of it sent
  bool ended = false;

  static ssize_t read(void* self, std::uint64_t, char* buffer, std::size_t max) {
    auto& s = *static_cast<Streamed*>(self);
    std::vector<std::string>& parts = s.answer.parts;
    while (s.sent == parts[s.part].size()) {
      s.sent = 0;
      if (s.part + 1 < parts.size()) {
        ++s.part;
        continue;
      }
      if (s.ended) return MHD_CONTENT_READER_END_OF_STREAM;
      std::string& pending = parts[s.part];
      pending.clear();
      Result<bool> more = s.answer.rest->next(pending);
      if (!more) pending += ",\"ok\":false," + error_member(more.error());
      if (!more || !*more) {
        if (more) pending.push_back('}');
        s.answer.rest.reset();
        s.ended = true;
      }
    }
    const std::string& part = parts[s.part];
    std::size_t n = std::min(max, part.size() - s.sent);
    std::memcpy(buffer, part.data() + s.sent, n);
    s.sent += n;
    return ssize_t(n);
  }
};

MHD_Response* streamed_response(Answer answer) {
  auto* streamed = new Streamed{std::move(answer)};
  MHD_Response* response = MHD_create_response_from_callback(
      MHD_SIZE_UNKNOWN, STREAM_BLOCK, &Streamed::read, streamed, [](void* data) { delete static_cast<Streamed*>(data); });
  if (!response) delete streamed;
  return response;
}

MHD_Response* whole_response(Answer answer) {
  auto* owned = new Answer(std::move(answer));
  std::vector<MHD_IoVec> pieces;
  for (const std::string& part : owned->parts) pieces.push_back({part.data(), part.size()});
  MHD_Response* response = MHD_create_response_from_iovec(
      pieces.data(), unsigned(pieces.size()), [](void* data) { delete static_cast<Answer*>(data); }, owned);
  if (!response) delete owned;
  return response;
}

MHD_Result send(MHD_Connection* connection, Answer answer) {
  const unsigned status = answer.status;
  const auto headers = std::move(answer.headers);
  MHD_Response* response = answer.rest ? streamed_response(std::move(answer)) : whole_response(std::move(answer));
  if (!response) return MHD_NO;
  for (const auto& [name, value] : headers) MHD_add_response_header(response, name, value.c_str());
  MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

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
  void take(const char* data, std::size_t size) {
    if (refused) return;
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

 private:
  void refuse(Answer answer) {
    std::string().swap(body);
    refused = std::move(answer);
  }
};

class HttpDevHost final : public DevHost {
 public:
  HttpDevHost(std::string token) : token_(std::move(token)) {}

  Result<Unit> bind(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, LOOPBACK, &address.sin_addr);
    // A port in use fails to bind: no address reuse between hosts (SO_REUSEPORT).
    daemon_ = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_ITC, port,
                               nullptr, nullptr, &HttpDevHost::on_request, this, MHD_OPTION_SOCK_ADDR, &address,
                               MHD_OPTION_LISTENING_ADDRESS_REUSE, 0u, MHD_OPTION_CONNECTION_TIMEOUT,
                               IDLE_SECONDS, MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY,
                               MHD_OPTION_NOTIFY_COMPLETED, &HttpDevHost::on_completed, this, MHD_OPTION_END);
    if (!daemon_) {
      return fail(port == 0 ? std::string("cannot listen on 127.0.0.1")
                            : "cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
    hosts_[0] = std::string(LOOPBACK) + ":" + std::to_string(port_);
    hosts_[1] = "localhost:" + std::to_string(port_);
    return Unit{};
  }

  ~HttpDevHost() override {
    stop();
    if (daemon_) MHD_stop_daemon(daemon_);
  }

  // --- shell::Backend

  void dispatch(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      queue_.push_back(std::move(fn));
    }
    wake_.notify_one();
  }

  int run(shell::Application& app) override {
    app_ = &app;
    // Views of compiled-in data: still valid for requests answered after the application
    // has been released.
    assets_.emplace(app.context().assets);
    serving_.store(true, std::memory_order_release);
    app.ready();  // no window to create here; then the setup hook
    std::string line = std::string(READY_PREFIX) + "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_ + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    while (true) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
    // Stops accepting; connections still open are answered without the application (a
    // call is dropped, an asset still served) until their owner ends or destroys this.
    MHD_socket listening = MHD_quiesce_daemon(daemon_);
    if (listening != MHD_INVALID_SOCKET) ::close(listening);
    std::lock_guard lock(mutex_);
    queue_.clear();
    return 0;
  }

  shell::WindowHandle* window(std::string_view label) override { return label == "main" ? &window_ : nullptr; }

  // There is no tray to show a picture in, so none is decoded: the setup hook's tray
  // icon is accepted as an empty image and quietly not shown.
  Result<shell::Image> decode_png(std::span<const unsigned char> png) override {
    (void)png;
    return shell::Image{};
  }

  Result<Unit> create_tray_icon(const shell::TrayIcon&, shell::TrayHandler) override { return Unit{}; }

  void show_dialog(shell::DialogKind, const shell::Json& options, std::function<void(Result<shell::Json>)> done) override {
    (void)options;
    std::optional<shell::Json> next;
    {
      std::lock_guard lock(mutex_);
      if (!dialog_answers_.empty()) {
        next = std::move(dialog_answers_.front());
        dialog_answers_.pop_front();
      }
    }
    if (next) {
      done(std::move(*next));
    } else {
      done(fail(std::string(NO_DIALOG)));
    }
  }

  // A clipboard of the host's own: what was written can be read back.
  Result<std::string> read_clipboard_text() override {
    std::lock_guard lock(mutex_);
    return clipboard_;
  }
  Result<Unit> write_clipboard_text(std::string_view text) override {
    std::lock_guard lock(mutex_);
    clipboard_ = std::string(text);
    return Unit{};
  }
  // Accepted and shown nowhere.
  Result<Unit> notify(std::string_view, std::string_view) override { return Unit{}; }
  Result<Unit> open_url(std::string_view) override { return fail(std::string(NO_LINK)); }

  // --- DevHost

  // Only marks the loop to end, notifying under the lock: once the caller (the signal
  // thread) lets go of the lock it touches nothing of this object, which the main thread
  // may then destroy. The loop itself stops the server.
  void stop() override {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }
  std::uint16_t port() const override { return port_; }
  const std::string& token() const override { return token_; }

 private:
  using Json = shell::Json;

  class NoWindow final : public shell::WindowHandle {
   public:
    void show() override {}
    void set_focus() override {}
  };

  static MHD_Result on_request(void* self, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char* data, std::size_t* size, void** state) {
    return static_cast<HttpDevHost*>(self)->request(connection, url, method, data, size,
                                                     reinterpret_cast<Upload**>(state));
  }

  // The answer is sent: a connection kept open waits for its next request as a new one.
  static void on_completed(void*, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
    delete static_cast<Upload*>(*state);
    *state = nullptr;
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, IDLE_SECONDS);
  }

  // Called with the headers (no upload yet), then with each piece of the body, then once
  // more when the body is complete. Memory running out is answered, never thrown into
  // the server.
  MHD_Result request(MHD_Connection* connection, std::string_view path, std::string_view method, const char* data,
                     std::size_t* size, Upload** upload) {
    try {
      return receive(connection, path, method, data, size, upload);
    } catch (const std::bad_alloc&) {
      if (*upload) std::string().swap((*upload)->body);
      return send(connection, closing_answer(503, NO_MEMORY));
    }
  }

  MHD_Result receive(MHD_Connection* connection, std::string_view path, std::string_view method, const char* data,
                     std::size_t* size, Upload** upload) {
    if (*upload) {
      if (*size > 0) {
        (*upload)->take(data, *size);
        *size = 0;
        return MHD_YES;
      }
      Upload& done = **upload;
      if (done.refused) return send(connection, std::move(*done.refused));
      // The request is in: its answer may wait on the model server.
      MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, CONNECTION_SECONDS);
      return send(connection, done.path == BRIDGE_PATH ? bridge(done.body) : queue_dialog(done.body));
    }
    if (auto refused = screen(connection, path, method)) return send(connection, std::move(*refused));
    if (method != MHD_HTTP_METHOD_POST) return send(connection, serve_asset(path));
    std::size_t announced = MAX_BODY;
    if (const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
      announced = std::strtoull(length, nullptr, 10);
      if (announced > MAX_BODY) return send(connection, closing_answer(413, TOO_LARGE));
    }
    *upload = new Upload{std::string(path), {}, announced, {}};
    return MHD_YES;
  }

  std::string header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
  }

  // Before any body is read: the Host header, the method, the token. The refusal of a
  // request that goes no further; the connection closes after it.
  std::optional<Answer> screen(MHD_Connection* connection, std::string_view path, std::string_view method) {
    std::optional<Answer> refused;
    const std::string host = header(connection, MHD_HTTP_HEADER_HOST);
    const bool post_only = path == BRIDGE_PATH || path == DIALOG_PATH;
    if (host != hosts_[0] && host != hosts_[1]) {
      refused = closing_answer(403, "Forbidden");
    } else if (post_only ? method != MHD_HTTP_METHOD_POST
                         : method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD) {
      refused = closing_answer(405, "Method Not Allowed");
      refused->add_header(MHD_HTTP_HEADER_ALLOW, post_only ? "POST" : "GET, HEAD");
    } else if (post_only && !same_secret(header(connection, TOKEN_HEADER.data()), token_)) {
      refused = closing_answer(403, "Forbidden");
    }
    return refused;
  }

  Answer bridge(const std::string& body) {
    auto message = shell::parse_call_message(body);
    if (!message) return text_answer(400, "Bad Request: expected {\"cmd\": text, \"args\": object}");
    // The sink alone owns the promise: a call dropped unanswered breaks it instead of
    // leaving this thread waiting for ever.
    auto promise = std::make_shared<std::promise<shell::Answer>>();
    std::future<shell::Answer> answer = promise->get_future();
    shell::Call call{std::move(message->cmd), std::move(message->args),
                     shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); },
                                  shell::Reply::Pieces::streamed),
                     shell::CallOrigin{"main", "main", true, "http://" + hosts_[0] + "/"},
                     {}};
    dispatch([this, call = std::move(call)]() mutable { app_->invoke(std::move(call)); });
    try {
      return bridge_answer(answer.get());
    } catch (const std::future_error&) {
      return bridge_answer({false, std::string(DROPPED)});
    }
  }

  Answer queue_dialog(const std::string& body) {
    auto message = shell::parse_message(body);
    if (!message || !message->is_object() || !message->contains("result"))
      return text_answer(400, "Bad Request: expected {\"result\": path-or-null}");
    {
      std::lock_guard lock(mutex_);
      dialog_answers_.push_back(std::move((*message)["result"]));
    }
    return body_answer("{\"ok\":true,\"value\":null}", "application/json");
  }

  Answer serve_asset(std::string_view path) {
    if (path == SCRIPT_PATH) return body_answer(std::string(BRIDGE_SCRIPT), "text/javascript; charset=utf-8");
    // Requests that arrive before run() has the assets find none.
    std::optional<shell::Asset> asset;
    if (serving_.load(std::memory_order_acquire)) asset = assets_->resolve(path);
    if (!asset) return text_answer(404, "Not Found");
    std::string body(asset->bytes.begin(), asset->bytes.end());
    if (asset->key == "/index.html") body = inject_bridge_tag(body);
    return body_answer(std::move(body), std::string(asset->content_type));
  }

  std::string token_;
  std::uint16_t port_ = 0;
  std::string hosts_[2];
  MHD_Daemon* daemon_ = nullptr;
  shell::Application* app_ = nullptr;
  std::optional<shell::EmbeddedAssets> assets_;
  NoWindow window_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::atomic<bool> serving_{false};
  std::deque<Json> dialog_answers_;
  std::string clipboard_;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string inject_bridge_tag(std::string_view page) {
  // The first "<head" that is the whole tag name ("<header" is not it).
  for (std::size_t at = 0; at + 5 <= page.size(); ++at) {
    if (page[at] != '<') continue;
    std::string_view name = page.substr(at + 1, 4);
    bool is_head = name.size() == 4 && lower(name[0]) == 'h' && lower(name[1]) == 'e' && lower(name[2]) == 'a' &&
                   lower(name[3]) == 'd';
    if (!is_head || at + 5 >= page.size()) continue;
    char after = page[at + 5];
    if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r' && after != '/') continue;
    std::size_t close = page.find('>', at);
    if (close == std::string_view::npos) break;
    std::string out(page.substr(0, close + 1));
    out += BRIDGE_TAG;
    out += page.substr(close + 1);
    return out;
  }
  return std::string(BRIDGE_TAG) + std::string(page);
}

Result<std::unique_ptr<DevHost>> make_devhost(std::uint16_t port) {
  auto token = random_token();
  if (!token) return fail(token.error());
  auto host = std::make_unique<HttpDevHost>(std::move(token).value());
  auto bound = host->bind(port);
  if (!bound) return fail(bound.error());
  return std::unique_ptr<DevHost>(std::move(host));
}

}  // namespace qv::devhost
