// One window of the configuration: a GTK window holding a WebKit web view on the
// program's own page, the bridge that carries the page's calls to the application, the
// navigation policy that keeps the page on our origin, and the permission policy.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/shell/app.hpp"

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

  // One bridge message from the page (the JSON text of {id, cmd, args}).
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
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
  std::thread::id main_thread_;
};

}  // namespace qv::gtk
