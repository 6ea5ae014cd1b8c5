// Test support: a small tmpfs mounted on a new temporary folder, for the cases where
// the disk is the fault: full (fill) or read-only (read_only). Unmounted and removed
// when the test is done. Mounting needs root: where it cannot be mounted, `missing()`
// says why, and the test skips, or fails when QV_REQUIRE_ALL=1 asks for every case.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.hpp"

namespace qv::test {

class SmallDisk {
 public:
  explicit SmallDisk(std::string options = "size=64k") : options_(std::move(options)) {
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) != 0)
      missing_ = "cannot mount a tmpfs (needs root): " + std::string(std::strerror(errno));
  }
  ~SmallDisk() {
    if (missing_.empty()) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when mounted; otherwise why not.
  const std::string& missing() const { return missing_; }
  // Whether a test must fail rather than skip when the disk is missing.
  static bool required() {
    const char* all = std::getenv("QV_REQUIRE_ALL");
    return all && std::string(all) == "1";
  }

  const std::filesystem::path& path() const { return folder_.path(); }

  // Fills every free byte with one file, so the next write fails with ENOSPC.
  void fill() {
    const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  void free() { std::filesystem::remove(filler()); }

  void read_only(bool on) {
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (on ? MS_RDONLY : 0);
    ::mount(nullptr, folder_.path().c_str(), nullptr, flags, options_.c_str());
  }

 private:
  std::filesystem::path filler() const { return folder_.path() / ".filler"; }

  TempFolder folder_{"qv-small-disk"};
  std::string options_;
  std::string missing_;
};

}  // namespace qv::test
