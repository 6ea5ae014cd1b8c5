// POSIX implementations of the export's folder and length steps, with errno kept exact
// so the failure texts carry the system's own code.
#include "export/files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "base/posix.hpp"

namespace qv::exporter {

namespace {

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::error_code create_folders(const std::filesystem::path& folder) {
  // Walks up while parents are missing, then creates them on the way back down.
  std::vector<std::filesystem::path> pending{folder};
  while (!pending.empty()) {
    const std::filesystem::path current = pending.back();
    if (::mkdir(current.c_str(), 0777) == 0) {
      pending.pop_back();
      continue;
    }
    const std::error_code error = posix::last_error();
    if (error.value() == ENOENT) {
      std::filesystem::path parent = current.parent_path();
      if (!parent.empty() && parent != current) {
        pending.push_back(std::move(parent));
        continue;
      }
    }
    if (!is_folder(current)) return error;
    pending.pop_back();
  }
  return {};
}

std::optional<std::uint64_t> file_length(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace qv::exporter
