// The development host's HTTP server (libmicrohttpd, a thread per connection) and its
// main-thread loop.
#include "platform/devhost/devhost.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "platform/devhost/bridge_script.hpp"
#include "platform/devhost/connection_watch.hpp"
#include "platform/devhost/http_answer.hpp"
#include "platform/devhost/http_request.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/bridge_script.hpp"

namespace qv::devhost {
namespace {

constexpr char LOOPBACK[] = "127.0.0.1";
// A connection is cut when it has been silent this long without a whole request in:
// connections that never send one must not hold the server's places.
constexpr unsigned IDLE_SECONDS = 10;
// Once a request is in, a model-server call may take 60 s: the connection stays open
// well beyond that.
constexpr unsigned CONNECTION_SECONDS = 150;
// Each connection's buffer, half of which takes the request as it arrives: a large body
// comes in with few reads of up to half a megabyte instead of thousands of small ones.
constexpr std::size_t CONNECTION_MEMORY = std::size_t(1) << 20;
constexpr std::string_view SCRIPT_PATH = "/__bridge.js";
constexpr std::string_view DROPPED = "The call was dropped without an answer";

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
                               MHD_OPTION_NOTIFY_COMPLETED, &HttpDevHost::on_completed, this,
                               MHD_OPTION_NOTIFY_CONNECTION, &HttpDevHost::on_connection, this, MHD_OPTION_END);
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
  static void on_completed(void* self, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
    delete static_cast<Upload*>(*state);
    *state = nullptr;
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, IDLE_SECONDS);
    static_cast<HttpDevHost*>(self)->watch_.answered(watched(connection));
  }

  static void on_connection(void* self, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
    ConnectionWatch& watch = static_cast<HttpDevHost*>(self)->watch_;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      *context = watch.opened(info ? info->connect_fd : -1);
    } else if (*context) {
      watch.closed(static_cast<ConnectionWatch::Connection*>(*context));
      *context = nullptr;
    }
  }

  static ConnectionWatch::Connection* watched(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return static_cast<ConnectionWatch::Connection*>(info->socket_context);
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
    watch_.head_in(watched(connection), has_token(connection, token_));
    if (auto refused = screen(connection, path, method, hosts_, token_)) return send(connection, std::move(*refused));
    if (method != MHD_HTTP_METHOD_POST) return send(connection, serve_asset(path));
    const std::size_t announced = announced_length(connection);
    if (announced > MAX_BODY) return send(connection, closing_answer(413, TOO_LARGE));
    *upload = new Upload{std::string(path), {}, announced, {}};
    return MHD_YES;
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
    if (path == SCRIPT_PATH) return body_answer(script_, "text/javascript; charset=utf-8");
    // Requests that arrive before run() has the assets find none.
    std::optional<shell::Asset> asset;
    if (serving_.load(std::memory_order_acquire)) asset = assets_->resolve(path);
    if (!asset) return text_answer(404, "Not Found");
    std::string body(asset->bytes.begin(), asset->bytes.end());
    if (asset->key == "/index.html") body = inject_bridge_tag(body);
    return body_answer(std::move(body), std::string(asset->content_type));
  }

  // Destroyed after the server, whose connections it watches.
  ConnectionWatch watch_;
  std::string token_;
  const std::string script_ = shell::bridge_script(BRIDGE_TRANSPORT);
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
  auto token = shell::new_secret();
  if (!token) return fail(token.error());
  auto host = std::make_unique<HttpDevHost>(std::move(token).value());
  auto bound = host->bind(port);
  if (!bound) return fail(bound.error());
  return std::unique_ptr<DevHost>(std::move(host));
}

}  // namespace qv::devhost
