// The peer of the desktop benchmark: the least a WebKitGTK window needs to show the
// same page: a GTK window with a web view that serves the built web UI's files, read
// into memory at start, from a custom scheme. Writes "DOMCONTENTLOADED" when the page's
// DOMContentLoaded fires; with --roundtrip the page then makes 1,001 sequential raw
// script-message round trips, timed here as for our side (between arrivals), and it
// writes "ROUNDTRIP {median_ms, p99_ms}".
// With --probe, the bridge benchmark's floor: the page is index.html alone with the
// probe script PROBE_FILE; a message "file:NAME" is answered at once with the text of the
// file given as NAME=PATH, any other message with "null", each as one script string. The
// same two directions go through the scheme too: a POST to peer://localhost/__sink is
// read whole and answered "null", a GET of peer://localhost/__file/NAME gets the file.
//   minimal_window DIST_DIR [--roundtrip | --probe PROBE_FILE [NAME=PATH]...]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/common/timing.hpp"
#include "tests/support/read_file.hpp"

namespace {

using qv::test::read_file;

std::map<std::string, std::string> files;
// The probe's named files, as GBytes so an answer shares them instead of copying.
std::map<std::string, GBytes*, std::less<>> named;

const char* mime_for(const std::string& path) {
  auto ends = [&](const char* ext) { return path.size() >= strlen(ext) && path.ends_with(ext); };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

void finish(WebKitURISchemeRequest* request, GBytes* bytes, const char* type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void fail(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The scheme's two probe channels: a body read whole, a named file sent.
bool serve_probe(WebKitURISchemeRequest* request, std::string_view path) {
  if (path == "/__sink") {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    std::size_t total = 0;
    if (body) {
      std::vector<char> buffer(1 << 20);
      gssize got;
      while ((got = g_input_stream_read(body, buffer.data(), buffer.size(), nullptr, nullptr)) > 0) total += got;
      g_object_unref(body);
    }
    std::string answer = std::to_string(total);
    GBytes* bytes = g_bytes_new(answer.data(), answer.size());
    finish(request, bytes, "application/json");
    g_bytes_unref(bytes);
    return true;
  }
  if (path.starts_with("/__file/")) {
    auto found = named.find(path.substr(8));
    if (found == named.end()) fail(request);
    else finish(request, found->second, "application/json");
    return true;
  }
  return false;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (serve_probe(request, path)) return;
  if (path.empty() || path == "/") path = "/index.html";
  auto found = files.find(path);
  if (found == files.end()) {
    if (!named.empty()) return fail(request);  // the probe's page is index.html alone
    found = files.find("/index.html");
  }
  GBytes* bytes = g_bytes_new(found->second.data(), found->second.size());
  finish(request, bytes, mime_for(path));
  g_bytes_unref(bytes);
}

std::vector<std::chrono::steady_clock::time_point> arrivals;


gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  std::string_view message(text);
  if (message.starts_with("file:")) {
    auto found = named.find(message.substr(5));
    JSCValue* answer = found == named.end() ? jsc_value_new_null(jsc_value_get_context(value))
                                            : jsc_value_new_string_from_bytes(jsc_value_get_context(value), found->second);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    g_free(text);
    return TRUE;
  }
  if (message.starts_with("line:")) {
    std::printf("%s\n", text + 5);
    std::fflush(stdout);
  } else if (named.empty()) {
    arrivals.push_back(std::chrono::steady_clock::now());
    if (arrivals.size() == 1001) qv::bench::print_roundtrip(arrivals);
  }
  g_free(text);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), named.empty() ? "\"1.0.0\"" : "null");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

constexpr const char* PROBE = R"JS(
const post = (text) => window.webkit.messageHandlers.bench.postMessage(text);
document.addEventListener('DOMContentLoaded', () => {
  post('line:DOMCONTENTLOADED');
  if (!ROUNDTRIP) return;
  setTimeout(async () => {
    for (let i = 0; i < 1001; i++) JSON.parse(await post(JSON.stringify({ id: i, cmd: 'get_app_version', args: {} })));
  }, 1500);
});
)JS";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  bool roundtrip = argc > 2 && std::string_view(argv[2]) == "--roundtrip";
  bool probing = argc > 3 && std::string_view(argv[2]) == "--probe";
  std::filesystem::path dist = argv[1];
  std::string probe;
  if (probing) {
    files["/index.html"] = read_file(dist / "index.html");
    probe = read_file(argv[3]);
    for (int i = 4; i < argc; ++i) {
      std::string_view pair = argv[i];
      std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) return 2;
      auto* text = new std::string(read_file(std::string(pair.substr(equals + 1))));
      named.emplace(std::string(pair.substr(0, equals)),
                    g_bytes_new_with_free_func(text->data(), text->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, text));
    }
  } else {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file()) continue;
      files["/" + std::filesystem::relative(entry.path(), dist).generic_string()] = read_file(entry.path());
    }
    probe = std::string("const ROUNDTRIP = ") + (roundtrip ? "true" : "false") + ";\n" + PROBE;
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "peer", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "peer");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quorvanel");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "peer://localhost/index.html");
  gtk_widget_show_all(window);
  std::printf("WINDOW\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
