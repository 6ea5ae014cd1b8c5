// The POSIX calls every layer shares, written once: whole writes and reads that go on
// after interruptions, whole-file replacement that a crash cannot tear, the system's
// error text as the page shows it, and the huge-page advice for large buffers. Errors
// are std::error_code values of the system category (errno).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace qv::posix {

// The error of the last failed call (errno).
std::error_code last_error();

// "{system message} (os error {n})", the form the page shows for a system error.
std::string os_error_text(const std::error_code& error);
std::string os_error_text(int error);

// An open file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now; the error of close(), which for a written file may be the first news
  // of a failed write.
  std::error_code close();

 private:
  int fd_;
};

// Writes all of `bytes`, going on after partial writes and interruptions.
std::error_code write_all(int fd, std::string_view bytes);

// Fills `buffer` until it is full or the file ends, going on after interruptions;
// `got` is the byte count read.
std::error_code read_full(int fd, std::span<unsigned char> buffer, std::size_t& got);

// Appends the whole content of `file` to `out`. A file that cannot be opened or read
// gives the error of the failing call (no_such_file_or_directory for one that is not
// there); `out` may then hold part of it.
std::error_code read_file(const std::filesystem::path& file, std::string& out);

// Replaces `target` with exactly `bytes`: written to a new file beside it, flushed to
// the disk, renamed over it, and the rename flushed, so the target holds its old or its
// new content, never a mix, and two writers leave one of their files whole. A target
// that exists keeps its permission bits. On failure the target is unchanged and the
// temporary file is removed. `halfway` runs once after half of the bytes are written: a
// seam for the crash tests, which stop the process there.
std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes,
                             const std::function<void()>& halfway = {});

// Writes `bytes` as a new file under the first of the names `name_for(1)` ..
// `name_for(tries)` that no file holds, never replacing one, even one made by another
// writer at the same moment: the bytes go to a temporary file beside the first name,
// flushed, then linked in under a free name, so the file appears whole or not at all.
// `created` is the name taken. Every name taken gives file_exists; on failure nothing
// is left behind.
std::error_code create_new_file(const std::function<std::filesystem::path(int)>& name_for, int tries,
                                std::string_view bytes, std::filesystem::path& created);

// Removes the temporary files a killed writer left beside `target` (those of processes
// that no longer run); another running writer's file is left alone.
void remove_stale_temporaries(const std::filesystem::path& target);

// For a process that must end before its writes finish: removes the temporary files of
// replace_file calls still in progress, whose targets keep their old content, and makes
// every later call fail. A write cut off at exit then leaves nothing beside its target.
void remove_unfinished_temporaries();

// Asks for huge pages behind the whole 2 MiB pages of a large buffer: tens of megabytes
// would otherwise cost thousands of page faults on first write. Only advice: without
// huge pages the buffer works the same, just slower.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace qv::posix
