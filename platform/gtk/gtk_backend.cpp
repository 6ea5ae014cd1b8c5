// The GTK backend, first form: the event loop, dispatch to the main thread and the
// configured windows. The web view, bridge and services come next.
#include "platform/gtk/gtk_backend.hpp"

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "platform/shell/app.hpp"

namespace qv::gtk {
namespace {

class GtkWindowHandle final : public shell::WindowHandle {
 public:
  explicit GtkWindowHandle(GtkWidget* window) : window_(window) {}
  void show() override { gtk_widget_show(window_); }
  void set_focus() override { gtk_window_present(GTK_WINDOW(window_)); }

 private:
  GtkWidget* window_;
};

class GtkBackend final : public shell::Backend {
 public:
  void dispatch(std::function<void()> fn) override {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  int run(shell::Application& app) override {
    gtk_init(nullptr, nullptr);
    for (const auto& settings : app.context().config.windows) {
      GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
      gtk_window_set_default_size(GTK_WINDOW(window), int(settings.width), int(settings.height));
      g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
      gtk_widget_show_all(window);
      windows_.emplace(settings.label, GtkWindowHandle(window));
    }
    app.ready();
    gtk_main();
    return 0;
  }

  shell::WindowHandle* window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : &it->second;
  }

  Result<Unit> create_tray_icon(const shell::TrayIcon&, shell::TrayHandler) override {
    return fail("no tray yet");
  }
  void show_dialog(shell::DialogKind, const shell::Json&, std::function<void(Result<shell::Json>)> done) override {
    done(fail("no dialogs yet"));
  }
  Result<std::string> read_clipboard_text() override { return fail("no clipboard yet"); }
  Result<Unit> write_clipboard_text(std::string_view) override { return fail("no clipboard yet"); }
  Result<Unit> notify(std::string_view, std::string_view) override { return fail("no notifications yet"); }
  Result<Unit> open_url(std::string_view) override { return fail("no browser yet"); }

 private:
  std::map<std::string, GtkWindowHandle, std::less<>> windows_;
};

}  // namespace

std::unique_ptr<shell::Backend> make_gtk_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace qv::gtk
