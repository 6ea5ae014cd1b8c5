// GtkStatusIcon is deprecated in GTK 3 but it is the only tray API here that reports
// which button was pressed and released; its deprecation warnings are silenced in this
// file only.
#include "platform/gtk/tray_icon.hpp"

#include <gtk/gtk.h>

#include <utility>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qv::gtk {

// Buttons 1, 2 and 3 map to left, middle and right, and any other button is dropped; a press or
// release makes a click, a double press makes a double click that is down, and any other event
// type gives nothing.
std::optional<shell::TrayEvent> tray_event_for(GdkEventType type, guint button) {
  shell::TrayEvent event;
  switch (button) {
    case 1: event.button = shell::MouseButton::left; break;
    case 2: event.button = shell::MouseButton::middle; break;
    case 3: event.button = shell::MouseButton::right; break;
    default: return std::nullopt;
  }
  switch (type) {
    case GDK_BUTTON_PRESS:
      event.kind = shell::TrayEventKind::click;
      event.state = shell::ButtonState::down;
      return event;
    case GDK_BUTTON_RELEASE:
      event.kind = shell::TrayEventKind::click;
      event.state = shell::ButtonState::up;
      return event;
    case GDK_2BUTTON_PRESS:
      event.kind = shell::TrayEventKind::double_click;
      event.state = shell::ButtonState::down;
      return event;
    default:
      return std::nullopt;
  }
}

// The icon and handler live in a heap object whose pointer is the signal data, so it stays put
// even when the TrayIcon itself moves.
struct TrayIcon::Impl {
  GtkStatusIcon* icon = nullptr;
  std::function<void(const shell::TrayEvent&)> handler;
};

namespace {

gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* impl = static_cast<TrayIcon::Impl*>(data);
  if (auto mapped = tray_event_for(event->type, event->button)) impl->handler(*mapped);
  return TRUE;  // handled: no default action (there is no menu to open)
}

}  // namespace

TrayIcon::TrayIcon(const shell::TrayIcon& icon, std::function<void(const shell::TrayEvent&)> handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  const shell::Image& image = icon.image;
  // The pixels are copied into GBytes, so the pixbuf does not depend on the shell image; a row
  // stride of width * 4 matches the packed RGBA checked by create_tray_icon.
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                image.width * 4);
  g_bytes_unref(bytes);
  impl_->icon = gtk_status_icon_new_from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  gtk_status_icon_set_tooltip_text(impl_->icon, icon.tooltip.c_str());
  // Presses and releases both go to on_button; a double press arrives as a press event of type
  // GDK_2BUTTON_PRESS.
  g_signal_connect(impl_->icon, "button-press-event", G_CALLBACK(on_button), impl_.get());
  g_signal_connect(impl_->icon, "button-release-event", G_CALLBACK(on_button), impl_.get());
  gtk_status_icon_set_visible(impl_->icon, TRUE);
}

TrayIcon::~TrayIcon() {
  if (impl_->icon) {
    // Handlers are disconnected before the icon is released, so no later signal reaches the Impl
    // once it is destroyed.
    g_signal_handlers_disconnect_by_data(impl_->icon, impl_.get());
    g_object_unref(impl_->icon);
  }
}

}  // namespace qv::gtk
