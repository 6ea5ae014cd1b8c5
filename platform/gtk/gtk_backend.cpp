// The GTK backend: GTK's main loop is the event loop; the configured windows are made on
// its first ready event; calls from other threads come back through the loop's idle
// queue; clipboard, notifications and the default browser go through GTK and GIO.
#include "platform/gtk/gtk_backend.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/gtk/app_window.hpp"
#include "platform/gtk/dialogs.hpp"
#include "platform/gtk/texts.hpp"
#include "platform/gtk/tray_icon.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/gtk/window_service.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/bridge_script.hpp"

namespace qv::gtk {
namespace {

// Takes ownership of `error`: its message is copied out before it is freed, and a null error gives
// a fixed text, so callers can pass whatever GLib left behind.
std::string error_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

class GtkBackend final : public shell::Backend {
 public:
  // The settings are copied in; make_gtk_backend passes defaults, which leave automation and the
  // test-only capture devices off.
  explicit GtkBackend(TestSettings test) : test_(test) {}

  // The tray icon and the windows go first, and the web context they were made with is released
  // last.
  ~GtkBackend() override {
    tray_.reset();
    windows_.clear();
    if (context_) g_object_unref(context_);
  }

  // The function moves to the heap and runs once from the main loop at default priority; the
  // destroy notifier deletes it when GLib drops the source.
  void dispatch(std::function<void()> fn) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          // Returning G_SOURCE_REMOVE ends the source after this single run, which triggers the
          // deleter below.
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // Returns 101 when GTK cannot open a display, 1 when no bridge key can be made, and 0 once the
  // main loop has ended.
  int run(shell::Application& app) override {
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "%.*s\n", int(NO_DISPLAY.size()), NO_DISPLAY.data());
      return 101;
    }
    // A fresh secret each run becomes the key that every window's bridge messages must start with.
    auto key = shell::new_secret();
    if (!key) {
      std::fprintf(stderr, "Failed to start the window: %s\n", key.error().c_str());
      return 1;
    }
    bridge_key_ = std::move(key).value();
    app_ = &app;
    // The window service holds windows_ by reference, so it also sees the windows made later in
    // the ready event.
    app.add_builtin("window", make_window_service(windows_));
    // The lookup gives the web context the open window owning a web view, or null when the view
    // belongs to a closed or unknown window.
    context_ = create_web_context(app, [this](WebKitWebView* view) -> AppWindow* {
      for (const auto& [label, window] : windows_)
        if (window->is_open() && window->web_view() == view) return window.get();
      return nullptr;
    });
    // Automation is enabled before the loop starts, so it is in place before any window is made.
    if (test_.automation) allow_automation();
    // The first ready event of the loop: the windows, then the setup hook.
    dispatch([this] {
      // Each window is counted before it is made; its close callback counts down and quits the
      // loop at zero, so the program ends with its last window.
      for (const auto& settings : app_->context().config.windows) {
        ++open_windows_;
        windows_.emplace(settings.label, std::make_unique<AppWindow>(*app_, context_, settings, bridge_key_, [this] {
                           if (--open_windows_ == 0) gtk_main_quit();
                         }, test_));
      }
      // With no windows configured, the loop quits at once and ready is never called.
      if (open_windows_ == 0) {
        gtk_main_quit();
        return;
      }
      app_->ready();
    });
    // Blocks until gtk_main_quit; the ready event queued above runs inside this loop.
    gtk_main();
    return 0;
  }

  // A WebDriver session names the program as the context's configuration does and is
  // handed the web view of the window "main", which was made to be driven.
  void allow_automation() {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    // Unary plus turns the captureless lambda into the plain function pointer G_CALLBACK needs,
    // and the backend reaches it as `data`.
    g_signal_connect(context_, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                                                     gpointer data) {
      auto* self = static_cast<GtkBackend*>(data);
      const shell::ApplicationContext& context = self->app_->context();
      const shell::SemanticVersion& version = context.package.version;
      // The session is told the product name and the package's major, minor and patch version.
      WebKitApplicationInfo* info = webkit_application_info_new();
      webkit_application_info_set_name(info, context.config.product_name.c_str());
      webkit_application_info_set_version(info, version.major, version.minor, version.patch);
      webkit_automation_session_set_application_info(session, info);
      webkit_application_info_unref(info);
      g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
        auto* self = static_cast<GtkBackend*>(data);
        auto main = self->windows_.find("main");
        // The session gets the web view of "main" only while that window is open, else null.
        return main != self->windows_.end() && main->second->is_open() ? main->second->web_view() : nullptr;
      }), self);
    }), this);
  }

  shell::WindowHandle* window(std::string_view label) override {
    auto found = windows_.find(label);
    // Closed windows stay in the table, so a found label is also checked for being open; a closed
    // one answers null like an unknown label.
    return found == windows_.end() || !found->second->is_open() ? nullptr : found->second.get();
  }

  Result<shell::Image> decode_png(std::span<const unsigned char> png) override {
    // Only a PNG loader is asked for, so other image formats fail to write instead of decoding.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return fail("no PNG loader");
    GError* error = nullptr;
    if (!gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) || !gdk_pixbuf_loader_close(loader, &error)) {
      // When a failure left no error, the loader is still closed before release; error_text then
      // reports the error or its fixed text.
      if (!error) gdk_pixbuf_loader_close(loader, nullptr);
      g_object_unref(loader);
      return fail(error_text(error));
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf) {
      g_object_unref(loader);
      return fail("the PNG holds no image");
    }
    // An image without alpha gets an opaque alpha channel, so every pixel has 4 bytes; one with
    // alpha is only referenced, so both paths hold one reference, released below.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                       : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    g_object_unref(loader);
    shell::Image image;
    image.width = gdk_pixbuf_get_width(rgba);
    image.height = gdk_pixbuf_get_height(rgba);
    // Rows may be padded: with width 3 a row carries 12 pixel bytes, and any padding the rowstride
    // adds past them is skipped, leaving the vector tightly packed.
    int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    image.rgba.reserve(std::size_t(image.width) * image.height * 4);
    for (int row = 0; row < image.height; ++row) {
      const guchar* start = pixels + std::size_t(row) * stride;
      image.rgba.insert(image.rgba.end(), start, start + std::size_t(image.width) * 4);
    }
    g_object_unref(rgba);
    return image;
  }

  Result<Unit> create_tray_icon(const shell::TrayIcon& icon, shell::TrayHandler handler) override {
    // The image must be non-empty RGBA with exactly width * height * 4 bytes, such as 1024 for 16
    // by 16, the layout TrayIcon reads as rows of width * 4 bytes.
    if (icon.image.width <= 0 || icon.image.height <= 0 ||
        icon.image.rgba.size() != std::size_t(icon.image.width) * icon.image.height * 4)
      return fail("the tray image is not RGBA of its size");
    // Replacing tray_ destroys any earlier icon; the handler receives the application with each
    // event.
    tray_ = std::make_unique<TrayIcon>(icon, [this, handler = std::move(handler)](const shell::TrayEvent& event) {
      handler(*app_, event);
    });
    return Unit{};
  }

  // Over the window "main" when it is open, else over the first open window.
  void show_dialog(shell::DialogKind kind, const shell::Json& options,
                   std::function<void(Result<shell::Json>)> done) override {
    GtkWindow* parent = nullptr;
    if (auto main = windows_.find("main"); main != windows_.end() && main->second->is_open())
      parent = main->second->gtk_window();
    // The fallback takes the first open window in the table's order; with none open the dialog has
    // no parent.
    for (auto it = windows_.begin(); !parent && it != windows_.end(); ++it)
      if (it->second->is_open()) parent = it->second->gtk_window();
    show_gtk_dialog(parent, kind, options, std::move(done));
  }

  Result<std::string> read_clipboard_text() override {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // Waits for the clipboard's owner to answer; the text GTK returns is copied and then freed.
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    if (!text) return fail("The clipboard holds no text");
    std::string result = text;
    g_free(text);
    return result;
  }

  Result<Unit> write_clipboard_text(std::string_view text) override {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // The length is passed explicitly, so the view needs no terminator; storing asks the clipboard
    // manager to keep the text once the program exits.
    gtk_clipboard_set_text(clipboard, text.data(), gint(text.size()));
    gtk_clipboard_store(clipboard);
    return Unit{};
  }

  // A desktop notification through the session bus's notification server.
  Result<Unit> notify(std::string_view title, std::string_view body) override {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return fail(error_text(error));
    // Copied because the views may lack the terminators that the variant's strings need.
    std::string summary(title), text(body);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susssasa{sv}i)", app_->context().config.product_name.c_str(), 0u, "", summary.c_str(), text.c_str(), nullptr, nullptr, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) return fail(error_text(error));
    g_variant_unref(reply);
    return Unit{};
  }

  Result<Unit> open_url(std::string_view url) override {
    std::string address(url);
    GError* error = nullptr;
    // The copy provides a terminator; the URI opens in the default handler for its scheme.
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return fail(error_text(error));
    return Unit{};
  }

 private:
  TestSettings test_;
  // What the bridge script of this run's windows starts each message with.
  std::string bridge_key_;
  shell::Application* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  // Windows by label; they stay after closing, so lookups check is_open.
  WindowTable windows_;
  // Windows made and not yet closed; reaching zero quits the main loop.
  int open_windows_ = 0;
  std::unique_ptr<TrayIcon> tray_;
};

}  // namespace

std::unique_ptr<shell::Backend> make_gtk_backend() { return std::make_unique<GtkBackend>(TestSettings{}); }

std::unique_ptr<shell::Backend> make_gtk_test_backend(TestSettings settings) {
  return std::make_unique<GtkBackend>(settings);
}

}  // namespace qv::gtk
