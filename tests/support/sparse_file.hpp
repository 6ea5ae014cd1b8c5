// Test support: a sparse file, as large as a test needs without taking the disk or the
// time to write it.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace qv::test {

// Makes `file` `size` bytes long without writing a byte of it.
inline void make_sparse(const std::filesystem::path& file, off_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  const bool sized = ::ftruncate(fd, size) == 0;
  ::close(fd);
  if (!sized) throw std::runtime_error("cannot size " + file.string());
}

}  // namespace qv::test
