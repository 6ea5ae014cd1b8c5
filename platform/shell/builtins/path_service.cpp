// The built-in "path" service: lexical path arithmetic and the well-known folders of a
// desktop session, numbered as the page's path client numbers them. Nothing here
// touches the file system except the working folder that "resolve" starts from.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"
#include "platform/shell/builtins/builtins.hpp"

namespace qv::shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view NO_PARENT = "The path has no parent folder";
constexpr std::string_view NO_EXTENSION = "The path has no extension";
constexpr std::string_view NO_FILE_NAME = "The path has no file name";
constexpr std::string_view NO_FOLDER = "This folder is not known on this system";

// The folder numbers of the page's path client.
enum class Folder : std::uint64_t {
  audio = 1, cache, config, data, local_data, document, download, picture, public_share, video,
  resource, temp, app_config, app_data, app_local_data, app_cache, app_log, desktop, executable,
  font, home, runtime, templates,
};

fs::path xdg(const char* variable, const fs::path& fallback) {
  const char* value = std::getenv(variable);
  if (value && *value && fs::path(value).is_absolute()) return value;
  return fallback;
}

fs::path executable_folder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
}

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

std::string normal(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  return text.empty() ? "." : text;
}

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

// Answers the call with `text`; true, as the command was recognised.
bool refuse(const Call& call, std::string_view text) {
  call.reply.reject(std::string(text));
  return true;
}

template <class T>
bool bad(const Result<T>& result, const Call& call) {
  if (result) return false;
  call.reply.reject(result.error());
  return true;
}

class PathService final : public Service {
 public:
  bool handle(std::string_view command, Call& call, Application& app) override {
    if (command == "resolve_directory") {
      auto number = arg_uint(call, "directory");
      if (bad(number, call)) return true;
      auto sub = opt_string(call, "path");
      if (bad(sub, call)) return true;
      auto folder = folder_path(*number, app);
      if (!folder) return refuse(call, NO_FOLDER);
      fs::path result = *folder;
      if (*sub && !(*sub)->empty()) result /= **sub;
      call.reply.resolve(normal(result));
    } else if (command == "resolve" || command == "join") {
      auto parts = string_list(call, "paths");
      if (bad(parts, call)) return true;
      std::error_code error;
      fs::path result = command == "resolve" ? fs::current_path(error) : fs::path();
      for (const std::string& part : *parts) result /= part;
      call.reply.resolve(normal(result));
    } else if (command == "normalize") {
      auto path = arg_string(call, "path");
      if (bad(path, call)) return true;
      call.reply.resolve(normal(*path));
    } else if (command == "dirname") {
      auto path = arg_string(call, "path");
      if (bad(path, call)) return true;
      fs::path parent = fs::path(*path).parent_path();
      if (parent.empty()) return refuse(call, NO_PARENT);
      call.reply.resolve(parent.string());
    } else if (command == "extname") {
      auto path = arg_string(call, "path");
      if (bad(path, call)) return true;
      std::string extension = fs::path(*path).extension().string();
      if (extension.size() < 2) return refuse(call, NO_EXTENSION);
      call.reply.resolve(extension.substr(1));
    } else if (command == "basename") {
      auto path = arg_string(call, "path");
      if (bad(path, call)) return true;
      auto ext = opt_string(call, "ext");
      if (bad(ext, call)) return true;
      std::string name = fs::path(*path).filename().string();
      if (name.empty() || name == "." || name == "..") return refuse(call, NO_FILE_NAME);
      if (*ext && !(*ext)->empty()) {
        std::string suffix = (*ext)->front() == '.' ? **ext : "." + **ext;
        if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
      }
      call.reply.resolve(name);
    } else if (command == "is_absolute") {
      auto path = arg_string(call, "path");
      if (bad(path, call)) return true;
      call.reply.resolve(fs::path(*path).is_absolute());
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }

}  // namespace qv::shell
