// The web session: data folders, our scheme and downloads.
#include "platform/gtk/web_context.hpp"

#include <gio/gio.h>

#include <string>
#include <system_error>
#include <utility>

#include "platform/gtk/scheme_response.hpp"
#include "platform/gtk/texts.hpp"
#include "platform/shell/paths.hpp"

namespace qv::gtk {
namespace {

// What our scheme's handler needs: the assets, and the windows the bridge path serves.
struct SchemeServer {
  // A reference, not a copy: the context's scheme registration owns this struct, so the
  // application must outlive the context.
  shell::Application& app;
  WindowOfView window_of;
};

// Answers one request of our scheme: the bridge path, else an embedded asset. Only our
// host is served: no other address of the scheme is the program's page.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* server = static_cast<SchemeServer*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<shell::Asset> asset;
  // is_own_origin also accepts "blob:" addresses, so they are excluded again here. A blob address,
  // another host, or an unresolved path all end in the not-found error below.
  if (uri && is_own_origin(uri) && std::string_view(uri).rfind("blob:", 0) != 0) {
    if (path && path == BRIDGE_PATH) return serve_bridge_request(request, server->window_of);
    // A request without a path is looked up as the empty path.
    asset = server->app.context().assets.resolve(path ? path : "");
  }
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, ASSET_NOT_FOUND.data());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  respond(request, 200, asset->content_type, std::move(asset->bytes));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  std::filesystem::path folder = download_folder();
  std::error_code ignored;
  // A failure to create the folder is ignored here; download_destination still picks a name inside
  // it.
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::path target = download_destination(folder, suggested ? suggested : "");
  // g_filename_to_uri returns null for a path it cannot turn into a file URI; the download is then
  // cancelled rather than left without a destination.
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    // TRUE marks the destination as decided, so no other handler runs for this download.
    return TRUE;
  }
  // If a file appears at the chosen name after download_destination checked it, WebKit must not
  // replace it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Each download gets its own handler, which needs no user data.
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
  // Drops the "blob:" prefix, so "blob:" + ORIGIN + "/id" is judged by the address that follows
  // it.
  if (uri.rfind("blob:", 0) == 0) uri.remove_prefix(5);
  if (uri.rfind(ORIGIN, 0) != 0) return false;
  std::string_view rest = uri.substr(ORIGIN.size());
  // ORIGIN must end at a boundary: ORIGIN followed by "x" names a longer host and is refused.
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

std::filesystem::path download_destination(const std::filesystem::path& folder, std::string_view suggested) {
  std::string name(suggested);
  // Keeps only the last component, splitting on either slash: "a/b\\c.txt" becomes "c.txt".
  if (std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  std::filesystem::path candidate = folder / name;
  std::error_code error;
  // is_symlink also catches a dangling link, which exists() reports as absent; such a name is
  // treated as taken.
  if (!std::filesystem::exists(candidate, error) && !std::filesystem::is_symlink(candidate, error)) return candidate;
  // "notes.md" -> "notes (1).md"; a leading dot is part of the stem (".profile (1)").
  std::string stem = name, extension;
  // dot > 0 keeps a leading-dot name whole: ".profile" has stem ".profile" and no extension.
  if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  // The loop has no bound; it stops only at the first name that is free.
  for (unsigned n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!std::filesystem::exists(candidate, error) && !std::filesystem::is_symlink(candidate, error)) return candidate;
  }
}

std::filesystem::path download_folder() {
  // g_get_user_special_dir may return null when the session defines no download folder.
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  auto home = shell::home_dir();
  // shell::home_dir() is preferred; GLib's home folder is used when it has none.
  return (home ? home.value() : std::filesystem::path(g_get_home_dir())) / "Downloads";
}

WebKitWebContext* create_web_context(shell::Application& app, WindowOfView window_of) {
  std::filesystem::path base = app.paths().app_data_dir / "webview";
  std::filesystem::path cache = base / "cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager, so this one is dropped.
  g_object_unref(manager);

  std::string scheme(SCHEME);
  // The destroy notify deletes the SchemeServer when the registration is released with the
  // context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request,
                                         new SchemeServer{app, std::move(window_of)},
                                         [](gpointer data) { delete static_cast<SchemeServer*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure and CORS-enabled registration lets pages of our scheme use secure-context features and
  // cross-origin requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

}  // namespace qv::gtk
