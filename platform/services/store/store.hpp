// One key-value file held in memory: a JSON object whose keys the page reads and
// writes, saved whole with an atomic write. A file that holds no valid JSON object is
// moved aside on reading, so the store can start empty without destroying the damaged
// file the user may still want to recover.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/shell/json.hpp"

namespace qv::services::store {

using Clock = std::chrono::steady_clock;

// Called once per save after half of the bytes are in the temporary file: a seam for
// the crash tests, which stop the process there.
using WriteHook = std::function<void(const std::filesystem::path& target)>;

// When a failed save is tried again: after `first`, each pause twice the one before
// up to `longest`, `attempts` times in all; then the store waits for its next change
// (or the program's end) before it tries again.
struct RetryPolicy {
  Clock::duration first = std::chrono::seconds(1);
  Clock::duration longest = std::chrono::seconds(60);
  int attempts = 8;
};

class Store {
 public:
  // Reads `file`. A missing file gives an empty store; a file without a valid JSON
  // object is renamed to "{file}.corrupt-{UTC time stamp}" (one line on standard
  // error) and the store starts empty. Fails when the file exists but cannot be read
  // or moved aside. Temporary files that a killed writer left beside it are removed.
  // A file that starts with a UTF-8 byte-order mark is read without it.
  static Result<std::shared_ptr<Store>> open(std::filesystem::path file, WriteHook hook = {},
                                             RetryPolicy retry = {});

  const std::filesystem::path& file() const { return file_; }

  std::optional<shell::Json> get(const std::string& key) const;
  void set(const std::string& key, shell::Json value);
  bool has(const std::string& key) const;
  bool erase(const std::string& key);  // whether the key existed
  void clear();
  std::vector<std::string> keys() const;
  shell::Json values() const;   // array
  shell::Json entries() const;  // array of [key, value]
  std::size_t size() const;

  // Replaces the content with the file's, dropping unsaved changes.
  Result<Unit> reload();
  // Writes the content now. Saves of one store are serialised, so the file always
  // ends up with the latest content saved. The file is indented two spaces a level, but
  // only for the outer levels (deeper ones are compact), so no value costs more than a
  // few times its own size on disk. A failed save stays due for a retry (RetryPolicy).
  Result<Unit> save();
  // Failed saves in a row since the last one that worked: 1 right after the first
  // failure of a streak.
  int failed_saves() const;
  // The keys whose changes the file does not hold yet, in order.
  std::vector<std::string> unsaved_keys() const;

  // Autosave bookkeeping: a change is due `delay` after the latest change, but never
  // more than `limit` after the first unsaved one.
  void mark_changed(Clock::duration delay, Clock::duration limit);
  std::optional<Clock::time_point> due() const;
  bool dirty() const;

 private:
  Store(std::filesystem::path file, WriteHook hook, RetryPolicy retry)
      : file_(std::move(file)), hook_(std::move(hook)), retry_(retry) {}
  Result<Unit> read_file();
  void note_change(const std::string& key);  // with mutex_ held

  const std::filesystem::path file_;
  const WriteHook hook_;
  const RetryPolicy retry_;
  mutable std::mutex mutex_;  // content and autosave state
  std::mutex write_mutex_;    // one save at a time
  shell::Json content_ = shell::Json::object();
  bool dirty_ = false;
  std::optional<Clock::time_point> first_change_, due_;
  std::set<std::string> unsaved_keys_;
  int failed_saves_ = 0;  // in a row
  int retries_ = 0;       // since the latest change
};

}  // namespace qv::services::store
