// Temporary file, fsync, rename, fsync of the folder.
#include "platform/services/common/atomic_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qv::services {
namespace {

std::string reason(int error) { return std::strerror(error); }

// Loops over partial writes and retries after EINTR; any other error stops with the system's
// reason.
Result<Unit> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(reason(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Unit{};
}

constexpr std::string_view temporary_infix = ".tmp-";

// A name no other writer uses: the process id and a per-process counter.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  // An atomic counter, so threads of one process never share a name.
  static std::atomic<unsigned> counter{0};
  // Example: "data.json.tmp-4321-0". remove_stale_temporaries reads the process id back from
  // between the infix and the dash.
  return target.string() + std::string(temporary_infix) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string() + std::string(temporary_infix);
  std::error_code ec;
  std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::string rest = name.substr(prefix.size());
    std::size_t dash = rest.find('-');
    // A name with nothing before the first dash, or no dash at all, is not one of ours and is
    // skipped.
    if (dash == 0 || dash == std::string::npos) continue;
    pid_t pid = 0;
    try {
      pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    } catch (const std::exception&) {
      continue;
    }
    // kill with signal 0 only probes. Only ESRCH (no such process) deletes the file; EPERM means
    // the process lives under another user, so its file is kept.
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
  }
}

Result<Unit> write_file_atomically(const std::filesystem::path& target, std::string_view bytes, const WriteHook& hook) {
  const std::filesystem::path temp = temporary_beside(target);
  auto failed = [&](std::string why) -> Result<Unit> {
    ::unlink(temp.c_str());
    return fail("Failed to write " + target.string() + ": " + why);
  };
  // O_EXCL refuses to reuse an existing file of the same name.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail("Failed to write " + target.string() + ": " + reason(errno));
  std::size_t half = bytes.size() / 2;
  auto written = write_all(fd, bytes.substr(0, half));
  // The hook runs only after the first half was written successfully, and before the second half
  // is written.
  if (written && hook) hook(target);
  if (written) written = write_all(fd, bytes.substr(half));
  if (written && ::fsync(fd) != 0) written = fail(reason(errno));
  // close always runs; its error is reported only when nothing failed earlier, so the first reason
  // is kept.
  if (::close(fd) != 0 && written) written = fail(reason(errno));
  if (!written) return failed(written.error());
  if (::rename(temp.c_str(), target.c_str()) != 0) return failed(reason(errno));
  // The rename itself must reach the disk, or a crash could bring the old name back.
  std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  // The folder's fsync is best effort; failing to open or sync the folder does not fail the write.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Unit{};
}

}  // namespace qv::services
