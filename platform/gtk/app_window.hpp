// One window of the configuration: a GTK window holding a WebKit web view on the
// program's own page, the bridge that carries the page's calls to the application, the
// navigation policy that keeps the page on our origin, and the permission policy.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/page_answer.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/json.hpp"

namespace qv::gtk {

class AppWindow final : public shell::WindowHandle {
 public:
  // Creates and (when the settings say so) shows the window. Its bridge script starts
  // every message with `bridge_key`, and only messages that do are answered. `on_closed`
  // runs once when the window is destroyed (closed by the user, the window manager or
  // close()).
  AppWindow(shell::Application& app, WebKitWebContext* context, const shell::WindowSettings& settings,
            std::string bridge_key, std::function<void()> on_closed, const TestSettings& test = {});
  ~AppWindow() override;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  void show() override;
  void set_focus() override;
  void hide();
  void center();
  void close();
  // A close asked by the user or the window manager: the page's beforeunload handlers
  // run first (the calls they make reach the application, which carries out every call
  // it received before it ends), then the window closes. A page that does not answer within
  // CLOSE_WAIT_MS, or a second request, closes it without waiting.
  void request_close();
  // The web view's answer to request_close(): the page has let go.
  void page_let_go();

  const std::string& label() const { return label_; }
  bool is_open() const { return window_ != nullptr; }
  // Null once the window is closed.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // One bridge message from the page by script message.
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
  // One bridge message from the page by either channel: the bridge key, then the JSON
  // text of {id, cmd, args}. Without the key it is refused (BRIDGE_REFUSED); otherwise
  // it is read and called.
  void take(std::string_view text, std::unique_ptr<PageAnswer> answer);
  // One call from this window's page, read from its message, or the reason it could not
  // be read (rejected as an invalid message). Invoked as from this window's origin();
  // answered through `answer` on the main thread. On the main thread.
  void call(Result<shell::CallMessage> message, std::unique_ptr<PageAnswer> answer);
  // The page's process has ended (crashed, or killed): said on standard error, and the
  // page loaded again, unless it ended PAGE_ENDS_SHOWN times within PAGE_ENDS_SPAN; then
  // the window shows PAGE_ENDED instead.
  void page_ended(WebKitWebProcessTerminationReason reason);
  // The message in place of the view.
  void show_page_ended();
  // The page's origin as the call gate sees it.
  shell::CallOrigin origin() const;
  // Opens an address of another origin in the system's default program.
  void open_external(const char* uri);

 private:
  shell::Application& app_;
  std::string label_;
  std::string page_;  // the page's address
  std::string bridge_key_;
  // When the page's process ended lately, oldest first (at most PAGE_ENDS_SHOWN).
  std::deque<std::chrono::steady_clock::time_point> page_ends_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<void()> on_closed_;
  // The timer of a close that waits for the page; 0 when none waits.
  guint close_wait_ = 0;
  // The idle source that shows PAGE_ENDED; 0 when none is due.
  guint page_given_up_ = 0;
  static constexpr guint CLOSE_WAIT_MS = 1000;
  static constexpr std::size_t PAGE_ENDS_SHOWN = 3;
  static constexpr std::chrono::seconds PAGE_ENDS_SPAN{60};
};

}  // namespace qv::gtk
