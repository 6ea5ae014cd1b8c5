// The "fs" service. Its scope is empty: the page may reach no path through it, so
// every file-system command is refused before anything touches the disk.
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/services/services.hpp"
#include "platform/services/texts.hpp"
#include "platform/shell/answers.hpp"

namespace qv::services {
namespace {

// The file-system commands there are; all of them are refused here.
// clang-format off
constexpr std::array<std::string_view, 26> commands = {
    "close", "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open",
    "read", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
    "read_text_file_lines_next", "remove", "rename", "seek", "size", "stat", "truncate",
    "unwatch", "watch", "write", "write_file", "write_text_file"};
// clang-format on

class FsService final : public shell::Service {
 public:
  bool handle(std::string_view command, shell::Call& call, shell::Application&) override {
    if (std::find(commands.begin(), commands.end(), command) == commands.end()) return false;
    std::string path;
    if (call.args.is_object())
      if (auto it = call.args.find("path"); it != call.args.end() && it->is_string()) path = it->get<std::string>();
    if (path.empty()) return reject(call, std::string(text::no_path_allowed));
    return reject(call, text::path_not_allowed(path));
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_fs_service() { return std::make_unique<FsService>(); }

}  // namespace qv::services
