// The web session: data folders, our scheme and downloads.
#include "platform/gtk/web_context.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/gtk/texts.hpp"
#include "platform/shell/paths.hpp"

namespace qv::gtk {
namespace {

// Answers one request of our scheme from the embedded assets. Only our host is served:
// no other address of the scheme is the program's page.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<shell::Application*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<shell::Asset> asset;
  if (uri && is_own_origin(uri) && std::string_view(uri).rfind("blob:", 0) != 0) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    asset = app->context().assets.resolve(path ? path : "");
  }
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, ASSET_NOT_FOUND.data());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes_owner = new std::vector<unsigned char>(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(bytes_owner->data(), bytes_owner->size(),
                                             [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); },
                                             bytes_owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  // The MIME type alone, and the full type (with its charset) as the header.
  std::string content_type(asset->content_type);
  std::string mime = content_type.substr(0, content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  std::filesystem::path folder = download_folder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::path target = download_destination(folder, suggested ? suggested : "");
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

std::string page_address(std::string_view page) {
  std::string address(ORIGIN);
  address += '/';
  address += page;
  return address;
}

bool is_own_origin(std::string_view uri) {
  if (uri.rfind("blob:", 0) == 0) uri.remove_prefix(5);
  if (uri.rfind(ORIGIN, 0) != 0) return false;
  std::string_view rest = uri.substr(ORIGIN.size());
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

std::filesystem::path download_destination(const std::filesystem::path& folder, std::string_view suggested) {
  std::string name(suggested);
  if (std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  std::filesystem::path candidate = folder / name;
  std::error_code error;
  if (!std::filesystem::exists(candidate, error) && !std::filesystem::is_symlink(candidate, error)) return candidate;
  // "notes.md" -> "notes (1).md"; a leading dot is part of the stem (".profile (1)").
  std::string stem = name, extension;
  if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  for (unsigned n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!std::filesystem::exists(candidate, error) && !std::filesystem::is_symlink(candidate, error)) return candidate;
  }
}

std::filesystem::path download_folder() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  auto home = shell::home_dir();
  return (home ? home.value() : std::filesystem::path(g_get_home_dir())) / "Downloads";
}

WebKitWebContext* create_web_context(shell::Application& app) {
  std::filesystem::path base = app.paths().app_data_dir / "webview";
  std::filesystem::path cache = base / "cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  std::string scheme(SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

}  // namespace qv::gtk
