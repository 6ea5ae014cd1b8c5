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
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/shell/json.hpp"

namespace qv::services::store {

using Clock = std::chrono::steady_clock;

// Called once per save after half of the bytes are in the temporary file: a seam for
// the crash tests, which stop the process there.
using WriteHook = std::function<void(const std::filesystem::path& target)>;

class Store {
 public:
  // Reads `file`. A missing file gives an empty store; a file without a valid JSON
  // object is renamed to "{file}.corrupt-{UTC time stamp}" (one line on standard
  // error) and the store starts empty. Fails when the file exists but cannot be read
  // or moved aside. Temporary files that a killed writer left beside it are removed.
  static Result<std::shared_ptr<Store>> open(std::filesystem::path file, WriteHook hook = {});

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
  // ends up with the latest content saved.
  Result<Unit> save();

  // Autosave bookkeeping: a change is due `delay` after the latest change, but never
  // more than `limit` after the first unsaved one.
  void mark_changed(Clock::duration delay, Clock::duration limit);
  std::optional<Clock::time_point> due() const;
  bool dirty() const;

 private:
  Store(std::filesystem::path file, WriteHook hook) : file_(std::move(file)), hook_(std::move(hook)) {}
  Result<Unit> read_file();

  const std::filesystem::path file_;
  const WriteHook hook_;
  mutable std::mutex mutex_;  // content and autosave state
  std::mutex write_mutex_;    // one save at a time
  shell::Json content_ = shell::Json::object();
  bool dirty_ = false;
  std::optional<Clock::time_point> first_change_, due_;
};

}  // namespace qv::services::store
