// POSIX implementations of the export's file-system steps, with errno kept exact so
// the failure texts carry the system's own code.
#include "lib/export/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "lib/export/texts.hpp"

namespace qv::exporter {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string random_suffix() {
  static constexpr char hex[] = "0123456789abcdef";
  std::random_device device;
  std::string suffix;
  for (int i = 0; i < 2; ++i) {
    auto bits = device();
    for (int k = 0; k < 8; ++k, bits >>= 4) suffix.push_back(hex[bits & 0xF]);
  }
  return suffix;
}

// Writes all bytes, going on after partial writes and interruptions.
std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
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
    const std::error_code error = last_error();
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

std::error_code replace_file(const std::filesystem::path& file, std::string_view bytes) {
  const std::filesystem::path folder = file.parent_path();
  std::filesystem::path temporary;
  int fd = -1;
  // A fresh name each try; O_EXCL makes sure no other writer's file is touched.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder / ("." + file.filename().string() + "." + random_suffix() + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 16)) return last_error();
  }
  std::error_code error = write_all(fd, bytes);
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = last_error();
  if (error) ::unlink(temporary.c_str());
  return error;
}

std::optional<std::uint64_t> file_length(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::string describe_os_error(const std::error_code& error) {
  return error.message() + std::string(text::os_error_open) + std::to_string(error.value()) +
         std::string(text::os_error_close);
}

}  // namespace qv::exporter
