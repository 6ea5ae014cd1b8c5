// The "window" service: sizes and positions in physical pixels ({width, height} and
// {x, y}), monitors as {name, size, position, scaleFactor, workArea}, actions answer null.
#include "platform/gtk/window_service.hpp"

#include <functional>
#include <string_view>

#include "platform/gtk/texts.hpp"
#include "platform/shell/answers.hpp"

namespace qv::gtk {
namespace {

using shell::Json;

// Logical GTK units become physical pixels: 800×600 at scale 2 becomes {1600, 1200}.
Json size_json(int width, int height, int scale) { return {{"width", width * scale}, {"height", height * scale}}; }
Json position_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

Json monitor_json(GdkMonitor* monitor) {
  // A missing monitor answers null, e.g. when the display reports no primary one.
  if (!monitor) return nullptr;
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  // The monitor's model string serves as its name, null when GDK has none.
  return {{"name", model ? Json(model) : Json(nullptr)},
          {"size", size_json(geometry.width, geometry.height, scale)},
          {"position", position_json(geometry.x, geometry.y, scale)},
          {"scaleFactor", double(scale)},
          {"workArea",
           {{"position", position_json(work.x, work.y, scale)}, {"size", size_json(work.width, work.height, scale)}}}};
}

// An unrealized window has no GdkWindow; state 0 then reads as every flag clear.
GdkWindowState window_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme, nullptr);
  std::string_view name = theme ? theme : "";
  // Dark when GTK prefers dark, or the theme name ends in "-dark" or ":dark", e.g. "Adwaita-dark".
  bool result = dark || (name.size() >= 5 && name.substr(name.size() - 5) == "-dark") ||
                (name.size() >= 5 && name.substr(name.size() - 5) == ":dark");
  // g_object_get hands over a copy of the string, freed here.
  g_free(theme);
  return result;
}

// One command: reads `window` (open) and answers the call.
using Handler = std::function<void(AppWindow&, shell::Call&)>;

// The table is built once, on first use, and shared by every call.
const std::map<std::string_view, Handler>& handlers() {
  static const std::map<std::string_view, Handler> table = {
      {"show", [](AppWindow& w, shell::Call& c) { w.show(); answer(c, nullptr); }},
      {"hide", [](AppWindow& w, shell::Call& c) { w.hide(); answer(c, nullptr); }},
      {"set_focus", [](AppWindow& w, shell::Call& c) { w.set_focus(); answer(c, nullptr); }},
      {"center", [](AppWindow& w, shell::Call& c) { w.center(); answer(c, nullptr); }},
      {"close",
       [](AppWindow& w, shell::Call& c) {
         answer(c, nullptr);  // answered first: the page goes with the window
         w.close();
       }},
      {"internal_toggle_maximize",
       [](AppWindow& w, shell::Call& c) {
         GtkWindow* g = w.gtk_window();
         // A window that is not resizable is neither maximized nor restored, but the call is still
         // answered with null.
         if (gtk_window_get_resizable(g)) {
           if (gtk_window_is_maximized(g))
             gtk_window_unmaximize(g);
           else
             gtk_window_maximize(g);
         }
         answer(c, nullptr);
       }},
      {"inner_size",
       [](AppWindow& w, shell::Call& c) {
         // The inner size is the web view's allocation, not the window's.
         GtkWidget* view = GTK_WIDGET(w.web_view());
         answer(c, size_json(gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view),
                                   gtk_widget_get_scale_factor(view)));
       }},
      {"outer_size",
       [](AppWindow& w, shell::Call& c) {
         GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
         GdkRectangle frame{};
         // Before the window is realized the frame stays zero, so the answer is {0, 0}.
         if (gdk) gdk_window_get_frame_extents(gdk, &frame);
         answer(c, size_json(frame.width, frame.height, gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()))));
       }},
      {"inner_position",
       [](AppWindow& w, shell::Call& c) {
         GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
         int x = 0, y = 0;
         // The origin is the client area's top-left corner on screen; {0, 0} before realization.
         if (gdk) gdk_window_get_origin(gdk, &x, &y);
         answer(c, position_json(x, y, gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()))));
       }},
      {"outer_position",
       [](AppWindow& w, shell::Call& c) {
         GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
         GdkRectangle frame{};
         if (gdk) gdk_window_get_frame_extents(gdk, &frame);
         answer(c, position_json(frame.x, frame.y, gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()))));
       }},
      {"scale_factor",
       [](AppWindow& w, shell::Call& c) {
         // The integer scale goes out as a number, e.g. 2.0.
         answer(c, double(gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()))));
       }},
      {"title",
       [](AppWindow& w, shell::Call& c) {
         const char* title = gtk_window_get_title(w.gtk_window());
         // A window without a title answers the empty string, not null.
         answer(c, title ? title : "");
       }},
      {"theme", [](AppWindow&, shell::Call& c) { answer(c, prefers_dark() ? "dark" : "light"); }},
      {"is_visible",
       [](AppWindow& w, shell::Call& c) { answer(c, bool(gtk_widget_get_visible(GTK_WIDGET(w.gtk_window())))); }},
      {"is_focused", [](AppWindow& w, shell::Call& c) { answer(c, bool(gtk_window_is_active(w.gtk_window()))); }},
      {"is_maximized",
       [](AppWindow& w, shell::Call& c) { answer(c, bool(gtk_window_is_maximized(w.gtk_window()))); }},
      {"is_minimized",
       [](AppWindow& w, shell::Call& c) {
         // Minimized is read from the iconified bit of the GDK window state.
         answer(c, (window_state(w.gtk_window()) & GDK_WINDOW_STATE_ICONIFIED) != 0);
       }},
      {"is_fullscreen",
       [](AppWindow& w, shell::Call& c) {
         answer(c, (window_state(w.gtk_window()) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
       }},
      {"is_always_on_top",
       [](AppWindow& w, shell::Call& c) {
         answer(c, (window_state(w.gtk_window()) & GDK_WINDOW_STATE_ABOVE) != 0);
       }},
      {"is_resizable",
       [](AppWindow& w, shell::Call& c) { answer(c, bool(gtk_window_get_resizable(w.gtk_window()))); }},
      {"is_maximizable",
       [](AppWindow& w, shell::Call& c) { answer(c, bool(gtk_window_get_resizable(w.gtk_window()))); }},
      {"is_minimizable", [](AppWindow&, shell::Call& c) { answer(c, true); }},
      {"is_closable",
       [](AppWindow& w, shell::Call& c) { answer(c, bool(gtk_window_get_deletable(w.gtk_window()))); }},
      {"is_decorated",
       [](AppWindow& w, shell::Call& c) { answer(c, bool(gtk_window_get_decorated(w.gtk_window()))); }},
      {"is_enabled",
       [](AppWindow& w, shell::Call& c) {
         answer(c, bool(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk_window()))));
       }},
      {"current_monitor",
       [](AppWindow& w, shell::Call& c) {
         GtkWidget* widget = GTK_WIDGET(w.gtk_window());
         GdkWindow* gdk = gtk_widget_get_window(widget);
         // Unrealized windows have no monitor yet and answer null.
         answer(c, gdk ? monitor_json(gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), gdk))
                             : Json(nullptr));
       }},
      {"primary_monitor",
       [](AppWindow& w, shell::Call& c) {
         answer(c, monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(w.gtk_window())))));
       }},
      {"available_monitors",
       [](AppWindow& w, shell::Call& c) {
         GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
         Json list = Json::array();
         // Monitors are listed in GDK's index order.
         for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
           list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
         answer(c, std::move(list));
       }},
      {"monitor_from_point",
       [](AppWindow& w, shell::Call& c) {
         // x and y are required; the first one missing or not a number rejects the call.
         auto x = shell::arg_number(c, "x");
         if (!x) {
           reject(c, x.error());
           return;
         }
         auto y = shell::arg_number(c, "y");
         if (!y) {
           reject(c, y.error());
           return;
         }
         GtkWidget* widget = GTK_WIDGET(w.gtk_window());
         int scale = gtk_widget_get_scale_factor(widget);
         // The physical point is converted with this window's scale, not the target monitor's:
         // (3000, 400) at scale 2 becomes (1500, 200) logical.
         answer(c, monitor_json(gdk_display_get_monitor_at_point(gtk_widget_get_display(widget),
                                                                       int(*x) / scale, int(*y) / scale)));
       }},
      {"cursor_position",
       [](AppWindow& w, shell::Call& c) {
         GtkWidget* widget = GTK_WIDGET(w.gtk_window());
         GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
         GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
         int x = 0, y = 0;
         // Without a seat or pointer the position stays (0, 0); otherwise it is scaled to physical
         // pixels like the other positions.
         if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
         answer(c, position_json(x, y, gtk_widget_get_scale_factor(widget)));
       }},
  };
  return table;
}

class WindowService final : public shell::Service {
 public:
  explicit WindowService(const WindowTable& windows) : windows_(windows) {}

  bool handle(std::string_view command, shell::Call& call, shell::Application&) override {
    // get_all_windows takes no label. It lists the labels of open windows in the table's sorted
    // order.
    if (command == "get_all_windows") {
      Json labels = Json::array();
      for (const auto& [label, window] : windows_)
        if (window->is_open()) labels.push_back(label);
      return answer(call, labels);
    }
    auto handler = handlers().find(command);
    // False leaves the command to the shell, which reports it as not found.
    if (handler == handlers().end()) return false;
    auto label = shell::opt_string(call, "label");
    if (!label) return reject(call, label.error());
    // An absent or null label means the window that made the call.
    std::string_view wanted = label.value() ? std::string_view(*label.value()) : call.origin.window_label;
    auto found = windows_.find(wanted);
    // A window that is still in the table but closed counts as not found.
    if (found == windows_.end() || !found->second->is_open()) return reject(call, std::string(WINDOW_NOT_FOUND));
    handler->second(*found->second, call);
    return true;
  }

 private:
  // Only a reference: the backend's table must outlive the service.
  const WindowTable& windows_;
};

}  // namespace

std::unique_ptr<shell::Service> make_window_service(const WindowTable& windows) {
  return std::make_unique<WindowService>(windows);
}

}  // namespace qv::gtk
