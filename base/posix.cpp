// errno kept exact from the failing call to the error value, so the texts carry the
// system's own code.
#include "base/posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

namespace qv::posix {
namespace {

constexpr std::string_view TEMPORARY_INFIX = ".tmp-";

std::filesystem::path folder_of(const std::filesystem::path& target) {
  return target.parent_path().empty() ? "." : target.parent_path();
}

// A file beside `target` that no other writer uses: the process id and a per-process
// counter, a fresh one each try so a stale file of an earlier process is never touched.
std::error_code create_temporary(const std::filesystem::path& target, std::filesystem::path& temporary, int& fd) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0;; ++attempt) {
    temporary = target.string() + std::string(TEMPORARY_INFIX) + std::to_string(::getpid()) + "-" +
                std::to_string(counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {};
    if (errno != EEXIST || attempt == 16) return last_error();
  }
}

// The temporary files of this process's writes in progress. Once the process is ending
// (remove_unfinished_temporaries) no new one is made.
struct Unfinished {
  std::mutex mutex;
  std::set<std::string> files;
  bool ending = false;
};

Unfinished& unfinished() {
  static Unfinished* all = new Unfinished;  // never destroyed: writers may outlive exit
  return *all;
}

// A temporary file listed as unfinished while the write lasts.
class Listed {
 public:
  explicit Listed(std::string file) : file_(std::move(file)) {
    std::lock_guard lock(unfinished().mutex);
    if (unfinished().ending) return;
    unfinished().files.insert(file_);
    listed_ = true;
  }
  ~Listed() {
    std::lock_guard lock(unfinished().mutex);
    unfinished().files.erase(file_);
  }
  Listed(const Listed&) = delete;
  Listed& operator=(const Listed&) = delete;
  // False when the process is already ending: the write must not go on.
  bool listed() const { return listed_; }

 private:
  std::string file_;
  bool listed_ = false;
};

}  // namespace

std::error_code last_error() { return {errno, std::system_category()}; }

std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::string os_error_text(int error) { return os_error_text(std::error_code(error, std::system_category())); }

Descriptor::~Descriptor() { (void)close(); }

std::error_code Descriptor::close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 ? std::error_code() : last_error();
}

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

std::error_code read_full(int fd, std::span<unsigned char> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::error_code read_file(const std::filesystem::path& file, std::string& out) {
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return last_error();
  constexpr std::size_t CHUNK = 64 * 1024;
  for (;;) {
    const std::size_t at = out.size();
    out.resize(at + CHUNK);
    std::size_t got = 0;
    const std::error_code error = read_full(fd.get(), {reinterpret_cast<unsigned char*>(out.data() + at), CHUNK}, got);
    out.resize(at + got);
    if (error || got < CHUNK) return error;
  }
}

std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes,
                             const std::function<void()>& halfway) {
  std::filesystem::path temporary;
  int raw = -1;
  if (std::error_code error = create_temporary(target, temporary, raw)) return error;
  Descriptor fd(raw);
  Listed listed(temporary.string());
  if (!listed.listed()) {
    ::unlink(temporary.c_str());
    return std::make_error_code(std::errc::operation_canceled);
  }
  const std::size_t half = bytes.size() / 2;
  std::error_code error = write_all(fd.get(), bytes.substr(0, half));
  if (!error && halfway) halfway();
  if (!error) error = write_all(fd.get(), bytes.substr(half));
  if (!error && ::fsync(fd.get()) != 0) error = last_error();
  if (std::error_code closed = fd.close(); closed && !error) error = closed;
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = last_error();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename itself must reach the disk, or a crash could bring the old file back.
  if (int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string() + std::string(TEMPORARY_INFIX);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_of(target), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos) continue;
    pid_t pid = 0;
    try {
      pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    } catch (const std::exception&) {
      continue;
    }
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
  }
}

void remove_unfinished_temporaries() {
  std::lock_guard lock(unfinished().mutex);
  unfinished().ending = true;
  for (const std::string& file : unfinished().files) ::unlink(file.c_str());
}

void advise_huge_pages(void* data, std::size_t size) {
  constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (begin + size) & ~(huge_page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace qv::posix
