// errno kept exact from the failing call to the error value, so the texts carry the
// system's own code.
#include "base/posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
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

namespace {

// A temporary file beside a target, written whole and flushed to the disk, and listed
// as unfinished until it is moved into place. Removed when it goes, unless moved.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // `mode_of`, when it names a file, gives its permission bits to the temporary one, so
  // a file the user made private stays private once replaced.
  std::error_code write(const std::filesystem::path& target, std::string_view bytes,
                        const std::function<void()>& halfway, const std::filesystem::path& mode_of) {
    int raw = -1;
    if (std::error_code error = create_temporary(target, path_, raw)) {
      path_.clear();
      return error;
    }
    Descriptor fd(raw);
    listed_.emplace(path_.string());
    if (!listed_->listed()) return std::make_error_code(std::errc::operation_canceled);
    struct stat existing {};
    if (!mode_of.empty() && ::stat(mode_of.c_str(), &existing) == 0 &&
        ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
      return last_error();
    const std::size_t half = bytes.size() / 2;
    if (std::error_code error = write_all(fd.get(), bytes.substr(0, half))) return error;
    if (halfway) halfway();
    if (std::error_code error = write_all(fd.get(), bytes.substr(half))) return error;
    if (::fsync(fd.get()) != 0) return last_error();
    return fd.close();
  }

  const std::filesystem::path& path() const { return path_; }
  // The file was renamed into place: nothing to remove.
  void moved() { path_.clear(); }

 private:
  std::filesystem::path path_;
  std::optional<Listed> listed_;
};

// A rename or link must itself reach the disk, or a crash could undo it.
void flush_folder(const std::filesystem::path& target) {
  if (int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes,
                             const std::function<void()>& halfway) {
  Temporary temporary;
  if (std::error_code error = temporary.write(target, bytes, halfway, target)) return error;
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return last_error();
  temporary.moved();
  flush_folder(target);
  return {};
}

std::error_code create_new_file(const std::function<std::filesystem::path(int)>& name_for, int tries,
                                std::string_view bytes, std::filesystem::path& created) {
  const std::filesystem::path first = name_for(1);
  Temporary temporary;
  if (std::error_code error = temporary.write(first, bytes, {}, {})) return error;
  // link() never replaces: a name another writer took meanwhile fails with EEXIST.
  for (int n = 1; n <= tries; ++n) {
    const std::filesystem::path candidate = n == 1 ? first : name_for(n);
    if (::link(temporary.path().c_str(), candidate.c_str()) == 0) {
      created = candidate;
      flush_folder(candidate);
      return {};
    }
    if (errno != EEXIST) return last_error();
  }
  return std::make_error_code(std::errc::file_exists);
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
