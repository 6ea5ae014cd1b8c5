// The development host's HTTP server (cpp-httplib) and its main-thread loop.
#include "platform/devhost/devhost.hpp"

#include <httplib.h>
#include <sys/random.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/devhost/bridge_script.hpp"
#include "platform/shell/app.hpp"

namespace qv::devhost {
namespace {

constexpr char LOOPBACK[] = "127.0.0.1";
constexpr std::size_t HTTP_THREADS = 64;
// A model-server call may take 60 s; connections stay open well beyond that.
constexpr time_t CONNECTION_SECONDS = 150;
constexpr std::string_view BRIDGE_PATH = "/__bridge";
constexpr std::string_view SCRIPT_PATH = "/__bridge.js";
constexpr std::string_view DIALOG_PATH = "/__devhost/dialog";
constexpr std::string_view DROPPED = "The call was dropped without an answer";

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

// Sets the body as it is. The HTTP library compresses plain bodies whenever the client
// accepts it, at a setting so slow that a page of notes took seconds; a loopback host
// gains nothing from compression, so bodies go out through a provider, which it leaves
// alone.
void set_body(httplib::Response& res, std::string body, const std::string& content_type) {
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(shared->size(), content_type,
                           [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             sink.write(shared->data() + offset, length);
                             return true;
                           });
}

void answer_text(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  set_body(res, std::string(text) + "\n", "text/plain; charset=utf-8");
}

std::string answer_json(const shell::Answer& answer) {
  if (answer.ok) return "{\"ok\":true,\"value\":" + answer.payload + "}";
  return "{\"ok\":false,\"error\":" + shell::json_string(answer.payload) + "}";
}

class HttpDevHost final : public DevHost {
 public:
  HttpDevHost(std::string token) : token_(std::move(token)) {}

  Result<Unit> bind(std::uint16_t port) {
    configure();
    if (port == 0) {
      int bound = server_.bind_to_any_port(LOOPBACK);
      if (bound <= 0) return fail("cannot listen on 127.0.0.1");
      port_ = static_cast<std::uint16_t>(bound);
    } else {
      if (!server_.bind_to_port(LOOPBACK, port)) return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
      port_ = port;
    }
    hosts_[0] = std::string(LOOPBACK) + ":" + std::to_string(port_);
    hosts_[1] = "localhost:" + std::to_string(port_);
    return Unit{};
  }

  ~HttpDevHost() override {
    stop();
    server_.stop();
    if (listener_.joinable()) listener_.join();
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
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket listens since bind(); wait until the accept loop runs, so stop() reaches it.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    server_.stop();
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

  void configure() {
    server_.new_task_queue = [] { return new httplib::ThreadPool(HTTP_THREADS); };
    server_.set_read_timeout(CONNECTION_SECONDS, 0);
    server_.set_write_timeout(CONNECTION_SECONDS, 0);
    server_.set_keep_alive_timeout(CONNECTION_SECONDS);
    server_.set_keep_alive_max_count(1'000'000);
    // Headers and body go out in separate writes: without this, each answer waits for
    // the delayed acknowledgement of its headers (some 40 ms).
    server_.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second host share a
    // port that is in use instead of failing to bind it.
    server_.set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return screen(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
    });
    server_.Post(std::string(BRIDGE_PATH), [this](const httplib::Request& req, httplib::Response& res) {
      bridge(req, res);
    });
    server_.Post(std::string(DIALOG_PATH), [this](const httplib::Request& req, httplib::Response& res) {
      queue_dialog(req, res);
    });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve_asset(req, res); });
  }

  // Before any body is read: the Host header, the method, the token. Answers and returns
  // false for a request that goes no further.
  bool screen(const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    if (host != hosts_[0] && host != hosts_[1]) {
      res.set_header("Connection", "close");
      answer_text(res, 403, "Forbidden");
      return false;
    }
    const bool post_only = req.path == BRIDGE_PATH || req.path == DIALOG_PATH;
    const bool allowed = post_only ? req.method == "POST" : (req.method == "GET" || req.method == "HEAD");
    if (!allowed) {
      res.set_header("Allow", post_only ? "POST" : "GET, HEAD");
      res.set_header("Connection", "close");
      answer_text(res, 405, "Method Not Allowed");
      return false;
    }
    if (post_only && !same_secret(req.get_header_value(std::string(TOKEN_HEADER).c_str()), token_)) {
      res.set_header("Connection", "close");
      answer_text(res, 403, "Forbidden");
      return false;
    }
    return true;
  }

  void bridge(const httplib::Request& req, httplib::Response& res) {
    auto message = shell::parse_message(req.body);
    if (!message || !message->is_object() || !message->contains("cmd") || !(*message)["cmd"].is_string() ||
        (message->contains("args") && !(*message)["args"].is_object())) {
      return answer_text(res, 400, "Bad Request: expected {\"cmd\": text, \"args\": object}");
    }
    // The sink alone owns the promise: a call dropped unanswered breaks it instead of
    // leaving this thread waiting for ever.
    auto promise = std::make_shared<std::promise<shell::Answer>>();
    std::future<shell::Answer> answer = promise->get_future();
    shell::Call call{(*message)["cmd"].get<std::string>(),
                     message->contains("args") ? std::move((*message)["args"]) : Json::object(),
                     shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); }),
                     shell::CallOrigin{"main", "main", true, "http://" + hosts_[0] + "/"},
                     {}};
    dispatch([this, call = std::move(call)]() mutable { app_->invoke(std::move(call)); });
    shell::Answer result;
    try {
      result = answer.get();
    } catch (const std::future_error&) {
      result = {false, std::string(DROPPED)};
    }
    res.status = 200;
    set_body(res, answer_json(result), "application/json");
  }

  void queue_dialog(const httplib::Request& req, httplib::Response& res) {
    auto message = shell::parse_message(req.body);
    if (!message || !message->is_object() || !message->contains("result"))
      return answer_text(res, 400, "Bad Request: expected {\"result\": path-or-null}");
    {
      std::lock_guard lock(mutex_);
      dialog_answers_.push_back(std::move((*message)["result"]));
    }
    res.status = 200;
    set_body(res, "{\"ok\":true,\"value\":null}", "application/json");
  }

  void serve_asset(const httplib::Request& req, httplib::Response& res) {
    if (req.path == SCRIPT_PATH) {
      set_body(res, std::string(BRIDGE_SCRIPT), "text/javascript; charset=utf-8");
      return;
    }
    auto asset = assets_->resolve(req.path);
    if (!asset) return answer_text(res, 404, "Not Found");
    std::string body(asset->bytes.begin(), asset->bytes.end());
    if (asset->key == "/index.html") body = inject_bridge_tag(body);
    set_body(res, std::move(body), std::string(asset->content_type));
  }

  std::string token_;
  std::uint16_t port_ = 0;
  std::string hosts_[2];
  httplib::Server server_;
  std::thread listener_;
  shell::Application* app_ = nullptr;
  std::optional<shell::EmbeddedAssets> assets_;
  NoWindow window_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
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
