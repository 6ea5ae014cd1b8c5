// One window of the configuration: a GTK window holding a WebKit web view on the
// program's own page, the bridge that carries the page's calls to the application, the
// navigation policy that keeps the page on our origin, and the permission policy.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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
  // Creates and (when the settings say so) shows the window. `on_closed` runs once when
  // the window is destroyed (closed by the user, the window manager or close()).
  AppWindow(shell::Application& app, WebKitWebContext* context, const shell::WindowSettings& settings,
            std::function<void()> on_closed, const TestSettings& test = {});
  ~AppWindow() override;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  void show() override;
  void set_focus() override;
  void hide();
  void center();
  void close();

  const std::string& label() const { return label_; }
  bool is_open() const { return window_ != nullptr; }
  // Null once the window is closed.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // One bridge message from the page by script message (the JSON text of {id, cmd, args}).
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
  // One call from this window's page, read from its message, or the reason it could not
  // be read (rejected as an invalid message). Invoked as from this window's origin();
  // answered through `answer` on the main thread. On the main thread.
  void call(Result<shell::CallMessage> message, std::unique_ptr<PageAnswer> answer);
  // The page's origin as the call gate sees it.
  shell::CallOrigin origin() const;
  // Opens an address of another origin in the system's default program.
  void open_external(const char* uri);

 private:
  shell::Application& app_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<void()> on_closed_;
};

}  // namespace qv::gtk
