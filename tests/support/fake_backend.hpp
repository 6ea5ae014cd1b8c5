// Test support: a window backend without a window. Dispatched work runs at once; its
// loop runs the first ready event, then `body`, and returns. It records what the shell
// asks of the window, so a test can check the tray icon, the dialogs, the clipboard, the
// notifications and the links opened, and shape the answers.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/backend.hpp"

namespace qv::test {

class FakeBackend : public shell::Backend {
 public:
  // The rest of the event loop, after the first ready event.
  std::function<void(shell::Application&)> body;

  // The window "main", there while `has_main`; its calls are written to `log`.
  bool has_main = true;
  std::vector<std::string> log;

  // Tray icons asked for, the last handler, and whether making one fails.
  std::vector<shell::TrayIcon> icons;
  shell::TrayHandler tray_handler;
  bool tray_fails = false;

  // Dialogs shown; each is answered from `dialog_answers`, or with none queued stays
  // open until answer_dialog is called.
  struct ShownDialog {
    shell::DialogKind kind;
    shell::Json options;
  };
  std::vector<ShownDialog> dialogs;
  std::deque<Result<shell::Json>> dialog_answers;

  std::string clipboard;
  std::vector<std::pair<std::string, std::string>> notifications;
  std::vector<std::string> opened;

  FakeBackend() { main_window_.log = &log; }

  void dispatch(std::function<void()> fn) override { fn(); }
  int run(shell::Application& app) override {
    app.ready();
    if (body) body(app);
    return 0;
  }
  shell::WindowHandle* window(std::string_view label) override {
    return has_main && label == "main" ? &main_window_ : nullptr;
  }
  // A stand-in decoder: bytes that begin with the PNG signature are a 2 x 2 white picture.
  Result<shell::Image> decode_png(std::span<const unsigned char> png) override {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G'};
    if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin()))
      return fail("not a PNG image");
    return shell::Image{std::vector<unsigned char>(16, 0xff), 2, 2};
  }
  Result<Unit> create_tray_icon(const shell::TrayIcon& icon, shell::TrayHandler handler) override {
    icons.push_back(icon);
    tray_handler = std::move(handler);
    if (tray_fails) return fail("no tray here");
    return Unit{};
  }
  void show_dialog(shell::DialogKind kind, const shell::Json& options,
                   std::function<void(Result<shell::Json>)> done) override {
    dialogs.push_back({kind, options});
    if (dialog_answers.empty()) {
      open_dialog_ = std::move(done);
      return;
    }
    auto next = std::move(dialog_answers.front());
    dialog_answers.pop_front();
    done(std::move(next));
  }
  // Answers the dialog that is still open.
  void answer_dialog(Result<shell::Json> result) {
    auto done = std::move(open_dialog_);
    open_dialog_ = nullptr;
    if (done) done(std::move(result));
  }
  Result<std::string> read_clipboard_text() override { return clipboard; }
  Result<Unit> write_clipboard_text(std::string_view text) override {
    clipboard = text;
    return Unit{};
  }
  Result<Unit> notify(std::string_view title, std::string_view text) override {
    notifications.emplace_back(title, text);
    return Unit{};
  }
  Result<Unit> open_url(std::string_view url) override {
    opened.emplace_back(url);
    return Unit{};
  }

 private:
  struct Window : shell::WindowHandle {
    std::vector<std::string>* log = nullptr;
    void show() override { log->push_back("show"); }
    void set_focus() override { log->push_back("set_focus"); }
  };
  Window main_window_;
  std::function<void(Result<shell::Json>)> open_dialog_;
};

}  // namespace qv::test
