// The built-in "path" service: lexical path arithmetic and the well-known folders of a
// desktop session, numbered as the page's path client numbers them. Nothing here
// touches the file system except the working folder that "resolve" starts from.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/builtins/builtins.hpp"
#include "platform/shell/builtins/texts.hpp"

namespace qv::shell {
namespace {

namespace fs = std::filesystem;

// The folder numbers of the page's path client.
enum class Folder : std::uint64_t {
  // audio is 1 and each later name counts up by one, so cache is 2 and templates is 23; this order
  // must stay in step with the page client's numbers.
  audio = 1, cache, config, data, local_data, document, download, picture, public_share, video,
  resource, temp, app_config, app_data, app_local_data, app_cache, app_log, desktop, executable,
  font, home, runtime, templates,
};

// The variable is used only when it is set, non-empty and absolute; an unset, empty or relative
// value falls back.
fs::path xdg(const char* variable, const fs::path& fallback) {
  const char* value = std::getenv(variable);
  if (value && *value && fs::path(value).is_absolute()) return value;
  return fallback;
}

// Gives an empty path when the link cannot be read, and folder_path turns that into no folder.
fs::path executable_folder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
}

// Numbers outside 1 to 23 match no case and give nothing. So do resource, temp and runtime when
// their source is unavailable. Each pair (data, local_data) and (app_data, app_local_data)
// resolves to the same folder.
std::optional<fs::path> folder_path(std::uint64_t number, const Application& app) {
  const fs::path& home = app.paths().home_dir;
  const std::string& id = app.context().config.identifier;
  const fs::path cache = xdg("XDG_CACHE_HOME", home / ".cache");
  const fs::path config = xdg("XDG_CONFIG_HOME", home / ".config");
  const fs::path data = xdg("XDG_DATA_HOME", home / ".local" / "share");
  switch (static_cast<Folder>(number)) {
    case Folder::audio: return home / "Music";
    case Folder::cache: return cache;
    case Folder::config: return config;
    case Folder::data:
    case Folder::local_data: return data;
    case Folder::document: return home / "Documents";
    case Folder::download: return home / "Downloads";
    case Folder::picture: return home / "Pictures";
    case Folder::public_share: return home / "Public";
    case Folder::video: return home / "Videos";
    case Folder::resource: {
      fs::path exe = executable_folder();
      if (exe.empty()) return std::nullopt;
      return exe;
    }
    case Folder::temp: {
      std::error_code error;
      fs::path temp = fs::temp_directory_path(error);
      if (error) return std::nullopt;
      return temp;
    }
    case Folder::app_config: return config / id;
    case Folder::app_data:
    case Folder::app_local_data: return app.paths().app_data_dir;
    case Folder::app_cache: return cache / id;
    case Folder::app_log: return app.paths().app_data_dir / "logs";
    case Folder::desktop: return home / "Desktop";
    case Folder::executable: return home / ".local" / "bin";
    case Folder::font: return data / "fonts";
    case Folder::home: return home;
    case Folder::runtime: {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      if (!runtime || !*runtime) return std::nullopt;
      return fs::path(runtime);
    }
    case Folder::templates: return home / "Templates";
  }
  return std::nullopt;
}

// For example, "a/./b/../c" becomes "a/c"; an empty result, such as join with no parts, becomes
// ".".
std::string normal(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  return text.empty() ? "." : text;
}

// A missing key passes arg_json's error through; a non-array (null included) or any non-string
// element rejects the whole list with one reason.
Result<std::vector<std::string>> string_list(const Call& call, std::string_view key) {
  auto value = arg_json(call, key);
  if (!value) return fail(value.error());
  std::vector<std::string> list;
  if (!value->is_array()) return fail(invalid_argument(call.name, key, "expected an array of strings"));
  for (const Json& item : *value) {
    if (!item.is_string()) return fail(invalid_argument(call.name, key, "expected an array of strings"));
    list.push_back(item.get<std::string>());
  }
  return list;
}

class PathService final : public Service {
 public:
  bool handle(std::string_view command, Call& call, Application& app) override {
    // Directory 2 with path "x" gives the cache folder plus "/x"; an absent, null or empty path
    // gives the folder itself.
    if (command == "resolve_directory") {
      auto number = arg_uint(call, "directory");
      if (!number) return reject(call, number.error());
      auto sub = opt_string(call, "path");
      if (!sub) return reject(call, sub.error());
      auto folder = folder_path(*number, app);
      if (!folder) return reject(call, std::string(NO_FOLDER));
      fs::path result = *folder;
      if (*sub && !(*sub)->empty()) result /= **sub;
      return answer(call, normal(result));
    }
    if (command == "resolve" || command == "join") {
      auto parts = string_list(call, "paths");
      if (!parts) return reject(call, parts.error());
      // When the working folder cannot be read, the start is an empty path, so resolve then yields
      // a relative result. An absolute part replaces everything before it, as operator/= does.
      std::error_code error;
      fs::path result = command == "resolve" ? fs::current_path(error) : fs::path();
      for (const std::string& part : *parts) result /= part;
      return answer(call, normal(result));
    }
    if (command == "normalize") {
      auto path = arg_string(call, "path");
      if (!path) return reject(call, path.error());
      return answer(call, normal(*path));
    }
    // "/a/b.txt" gives "/a", not normalized; a bare "b.txt" has no parent and is rejected.
    if (command == "dirname") {
      auto path = arg_string(call, "path");
      if (!path) return reject(call, path.error());
      fs::path parent = fs::path(*path).parent_path();
      if (parent.empty()) return reject(call, std::string(NO_PARENT));
      return answer(call, parent.string());
    }
    // "x.tar.gz" gives "gz". ".bashrc" has no extension and "name." has the extension ".", so both
    // are rejected.
    if (command == "extname") {
      auto path = arg_string(call, "path");
      if (!path) return reject(call, path.error());
      std::string extension = fs::path(*path).extension().string();
      if (extension.size() < 2) return reject(call, std::string(NO_EXTENSION));
      return answer(call, extension.substr(1));
    }
    // Both ext "txt" and ext ".txt" turn "x.txt" into "x", but a name equal to the suffix, such as
    // ".txt", is kept whole. A trailing slash leaves an empty file name, which is rejected.
    if (command == "basename") {
      auto path = arg_string(call, "path");
      if (!path) return reject(call, path.error());
      auto ext = opt_string(call, "ext");
      if (!ext) return reject(call, ext.error());
      std::string name = fs::path(*path).filename().string();
      if (name.empty() || name == "." || name == "..") return reject(call, std::string(NO_FILE_NAME));
      if (*ext && !(*ext)->empty()) {
        std::string suffix = (*ext)->front() == '.' ? **ext : "." + **ext;
        if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
      }
      return answer(call, name);
    }
    // On this platform a path is absolute when it starts with "/".
    if (command == "is_absolute") {
      auto path = arg_string(call, "path");
      if (!path) return reject(call, path.error());
      return answer(call, fs::path(*path).is_absolute());
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }

}  // namespace qv::shell
