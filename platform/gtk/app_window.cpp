// The window, its web view and the page's side of the bridge.
#include "platform/gtk/app_window.hpp"

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/gtk/owned_bytes.hpp"
#include "platform/gtk/page_answer.hpp"
#include "platform/gtk/texts.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/shell/bridge_script.hpp"

namespace qv::gtk {
namespace {

// The page's promise for one call by script message: the reply handle and the script
// context that builds the answer's value. The page receives [1, the value's JSON text]
// or [0, the error as a JSON string], the text a script string as the service wrote it.
class ScriptAnswer final : public PageAnswer {
 public:
  ScriptAnswer(WebKitScriptMessageReply* reply, JSCContext* script)
      : reply_(webkit_script_message_reply_ref(reply)), script_(JSC_CONTEXT(g_object_ref(script))) {}
  ~ScriptAnswer() override {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(script_);
  }
  ScriptAnswer(const ScriptAnswer&) = delete;
  ScriptAnswer& operator=(const ScriptAnswer&) = delete;

  void deliver(shell::Answer answer) override {
    bool ok = answer.ok;
    // Handed to the engine without being copied into a larger text first.
    GBytes* bytes = owned_bytes(page_text(std::move(answer)));
    // The value is made in the message's own context: one made in a context of another
    // virtual machine (to let a large text go sooner) brought the engine's allocator down.
    JSCValue* text = jsc_value_new_string_from_bytes(script_, bytes);
    g_bytes_unref(bytes);
    JSCValue* value = jsc_value_new_array(script_, G_TYPE_INT, ok ? 1 : 0, JSC_TYPE_VALUE, text, G_TYPE_NONE);
    g_object_unref(text);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* script_;
};

bool is_external_address(std::string_view uri) {
  return uri.rfind("https:", 0) == 0 || uri.rfind("http:", 0) == 0 || uri.rfind("mailto:", 0) == 0;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  static_cast<AppWindow*>(data)->receive(message, reply);
  return TRUE;
}

const char* request_address(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// The page (in any frame) never leaves our origin. A clicked link elsewhere, and any
// address meant for a new window, goes to the default browser; everything else that
// would leave (a dropped file, a scripted redirect) is dropped.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* window = static_cast<AppWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = request_address(action);
      if (is_own_origin(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
          is_external_address(uri))
        window->open_external(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = request_address(action);
      if (is_external_address(uri)) window->open_external(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_download(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// The microphone, for the program's own page; nothing else, for anyone.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const char* uri = webkit_web_view_get_uri(view);
    if (webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media) &&
        !webkit_user_media_permission_is_for_display_device(media) && uri && is_own_origin(uri)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data);

// A close by the user or the window manager goes through the page first (see
// AppWindow::request_close).
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<AppWindow*>(data)->request_close();
  return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) { static_cast<AppWindow*>(data)->page_let_go(); }

void on_page_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  static_cast<AppWindow*>(data)->page_ended(reason);
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it went past its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "it was ended";
  }
  return "for no reason given";
}

// The bridge script of a window whose messages start with `key`.
std::string window_bridge_script(std::string_view key) {
  std::string transport = "() => (";
  transport += BRIDGE_TRANSPORT;
  transport += ")('";
  transport += key;
  transport += "')";
  return shell::bridge_script(transport);
}

GdkPixbuf* window_icon(const shell::WindowIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() < std::size_t(icon.width) * icon.height * 4)
    return nullptr;
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

AppWindow::AppWindow(shell::Application& app, WebKitWebContext* context, const shell::WindowSettings& settings,
                     std::string bridge_key, std::function<void()> on_closed, const TestSettings& test)
    : app_(app),
      label_(settings.label),
      page_(page_address(settings.page)),
      bridge_key_(std::move(bridge_key)),
      on_closed_(std::move(on_closed)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, int(settings.width), int(settings.height));
  if (settings.min_width > 0 || settings.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = int(settings.min_width);
    geometry.min_height = int(settings.min_height);
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window_, settings.resizable);
  if (settings.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icon = window_icon(app.context().default_window_icon)) {
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
  // Window effects (blur-behind, acrylic) are not offered here: passed over.

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = window_bridge_script(bridge_key_);
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  if (!test.extra_script.empty()) {
    WebKitUserScript* probe = webkit_user_script_new(test.extra_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, MESSAGE_HANDLER, nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + MESSAGE_HANDLER;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), this);

  WebKitSettings* web_settings = webkit_settings_new_with_settings(
      "enable-developer-extras", gboolean(settings.devtools), "enable-javascript", TRUE,
      "enable-html5-local-storage", TRUE, "enable-media-stream", TRUE, "enable-mediasource", TRUE,
      "javascript-can-open-windows-automatically", FALSE, "allow-file-access-from-file-urls", FALSE,
      "allow-universal-access-from-file-urls", FALSE, "enable-mock-capture-devices", gboolean(test.mock_capture_devices),
      nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content, "settings", web_settings, "is-controlled-by-automation",
                                       gboolean(test.automation), nullptr));
  g_object_unref(web_settings);
  g_object_unref(content);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_page_ended), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  webkit_web_view_load_uri(view_, page_.c_str());
  if (settings.visible) {
    if (!settings.focus) gtk_window_set_focus_on_map(window_, FALSE);
    gtk_widget_show_all(GTK_WIDGET(window_));
    if (settings.focus) gtk_window_present(window_);
  } else {
    gtk_widget_show(GTK_WIDGET(view_));
  }
}

namespace {
void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<AppWindow*>(data);
  window->close();  // already closing: only forgets the widgets and reports once
}
}  // namespace

AppWindow::~AppWindow() {
  if (close_wait_) g_source_remove(close_wait_);
  if (page_given_up_) g_source_remove(page_given_up_);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void AppWindow::show() {
  if (window_) gtk_widget_show(GTK_WIDGET(window_));
}

void AppWindow::set_focus() {
  if (window_) gtk_window_present(window_);
}

void AppWindow::hide() {
  if (window_) gtk_widget_hide(GTK_WIDGET(window_));
}

void AppWindow::center() {
  if (!window_) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void AppWindow::request_close() {
  if (!view_ || close_wait_) {
    // A second request while the page is still asked: the user means it.
    close();
    return;
  }
  close_wait_ = g_timeout_add(CLOSE_WAIT_MS, [](gpointer data) -> gboolean {
    auto* window = static_cast<AppWindow*>(data);
    window->close_wait_ = 0;
    window->close();
    return G_SOURCE_REMOVE;
  }, this);
  webkit_web_view_try_close(view_);
}

void AppWindow::page_let_go() {
  // Only a close that was asked for: the page's own window.close() closes nothing.
  if (close_wait_) close();
}

void AppWindow::close() {
  if (close_wait_) g_source_remove(std::exchange(close_wait_, 0));
  if (!window_) return;
  GtkWindow* window = std::exchange(window_, nullptr);
  view_ = nullptr;
  g_signal_handlers_disconnect_by_data(window, this);
  // Closing from code ends like a close by the user: the window goes, then the report.
  if (gtk_widget_in_destruction(GTK_WIDGET(window)) == FALSE) gtk_widget_destroy(GTK_WIDGET(window));
  if (auto done = std::exchange(on_closed_, nullptr)) done();
}

shell::CallOrigin AppWindow::origin() const {
  shell::CallOrigin origin;
  origin.window_label = label_;
  origin.webview_label = label_;
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  origin.url = uri ? uri : "";
  origin.local = uri && is_own_origin(uri);
  return origin;
}

void AppWindow::open_external(const char* uri) { (void)app_.backend().open_url(uri); }

void AppWindow::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto answer = std::make_unique<ScriptAnswer>(reply, jsc_value_get_context(message));
  // Read where the engine put the text: a message can be tens of megabytes.
  GBytes* bytes = jsc_value_is_string(message) ? jsc_value_to_string_as_bytes(message) : nullptr;
  std::size_t size = 0;
  const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  take(data ? std::string_view(data, size) : std::string_view(), std::move(answer));
  if (bytes) g_bytes_unref(bytes);
}

void AppWindow::take(std::string_view text, std::unique_ptr<PageAnswer> answer) {
  // Any frame may post to the handler, and a frame of another origin may make requests;
  // only the script in the top frame knows the key.
  if (!shell::same_secret(text.substr(0, bridge_key_.size()), bridge_key_)) {
    answer->deliver({false, std::string(BRIDGE_REFUSED)});
    return;
  }
  call(shell::parse_call_message(text.substr(bridge_key_.size())), std::move(answer));
}

void AppWindow::page_ended(WebKitWebProcessTerminationReason reason) {
  auto now = std::chrono::steady_clock::now();
  while (!page_ends_.empty() && now - page_ends_.front() > PAGE_ENDS_SPAN) page_ends_.pop_front();
  page_ends_.push_back(now);
  if (page_ends_.size() < PAGE_ENDS_SHOWN) {
    std::fprintf(stderr, "Quorvanel: the page's process ended (%s); loading the page again\n", termination_text(reason));
    webkit_web_view_load_uri(view_, page_.c_str());
    return;
  }
  std::fprintf(stderr, "Quorvanel: the page's process ended (%s), %zu times within %lld s; not loading it again\n",
               termination_text(reason), page_ends_.size(), static_cast<long long>(PAGE_ENDS_SPAN.count()));
  // The window shows the message in place of the view: a page that keeps ending is not
  // started again. Once the engine is out of its signal: the view goes with it.
  if (!page_given_up_) page_given_up_ = g_idle_add([](gpointer data) -> gboolean {
    auto* window = static_cast<AppWindow*>(data);
    window->page_given_up_ = 0;
    window->show_page_ended();
    return G_SOURCE_REMOVE;
  }, this);
}

void AppWindow::show_page_ended() {
  if (!window_ || !view_) return;
  GtkWidget* view = GTK_WIDGET(std::exchange(view_, nullptr));
  g_signal_handlers_disconnect_by_data(view, this);
  gtk_container_remove(GTK_CONTAINER(window_), view);
  GtkWidget* message = gtk_label_new(PAGE_ENDED.data());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_container_add(GTK_CONTAINER(window_), message);
  gtk_widget_show(message);
}

void AppWindow::call(Result<shell::CallMessage> message, std::unique_ptr<PageAnswer> answer) {
  shell::Reply channel = page_reply(std::move(answer), app_.backend());
  if (!message) return channel.reject(std::string(INVALID_MESSAGE) + message.error());
  app_.invoke(shell::Call{std::move(message->cmd), std::move(message->args), std::move(channel), origin(), {}});
}

}  // namespace qv::gtk
