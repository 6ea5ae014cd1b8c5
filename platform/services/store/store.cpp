// Reading, moving aside and writing one key-value file.
#include "platform/services/store/store.hpp"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <system_error>

#include "base/json/utf8.hpp"
#include "base/posix.hpp"
#include "platform/services/store/texts.hpp"

namespace qv::services::store {
namespace {

// Some editors begin a UTF-8 file with one; it is no part of the JSON.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Containers nested this deep and deeper are written compact: a deep value would
// otherwise take two spaces per level on every line, hundreds of times its own size.
// The store files' own shapes (settings, graph positions) lie well within it.
constexpr std::size_t indented_levels = 4;

std::string compact(const shell::Json& value) {
  return value.dump(-1, ' ', false, shell::Json::error_handler_t::replace);
}

// The layout of dump(2) down to `indented_levels`, so shallow files stay as they were.
void append_file_text(std::string& out, const shell::Json& value, std::size_t level) {
  if (!value.is_structured() || value.empty() || level >= indented_levels) {
    out += compact(value);
    return;
  }
  out += value.is_object() ? '{' : '[';
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it != value.begin()) out += ',';
    out += '\n';
    out.append(2 * (level + 1), ' ');
    if (value.is_object()) out += compact(it.key()) + ": ";
    append_file_text(out, *it, level + 1);
  }
  out += '\n';
  out.append(2 * level, ' ');
  out += value.is_object() ? '}' : ']';
}

// The pause before retry number `done` + 1.
Clock::duration retry_pause(const RetryPolicy& retry, int done) {
  Clock::duration pause = retry.first;
  for (int i = 0; i < done && pause < retry.longest; ++i) pause *= 2;
  return std::min(pause, retry.longest);
}

std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

// Renames the damaged file to a free name beside it.
Result<std::filesystem::path> move_aside(const std::filesystem::path& file) {
  std::string base = file.string() + ".corrupt-" + utc_stamp();
  std::filesystem::path aside = base;
  for (int i = 2; std::filesystem::exists(aside); ++i) aside = base + "-" + std::to_string(i);
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  if (ec)
    return fail(std::string(text::move_aside_failed) + file.string() + std::string(text::move_aside_failed_end) +
                ec.message());
  return aside;
}

}  // namespace

Result<std::shared_ptr<Store>> Store::open(std::filesystem::path file, WriteHook hook, RetryPolicy retry) {
  posix::remove_stale_temporaries(file);
  std::shared_ptr<Store> store(new Store(std::move(file), std::move(hook), retry));
  auto read = store->read_file();
  if (!read) return fail(read.error());
  return store;
}

Result<Unit> Store::read_file() {
  std::string bytes;
  shell::Json content = shell::Json::object();
  const std::error_code error = posix::read_file(file_, bytes);
  if (error && error != std::errc::no_such_file_or_directory)
    return fail(std::string(text::read_failed) + file_.string() + ": " + error.message());
  if (!error) {
    // A broken character is repaired, not a reason to lose the file.
    std::string_view text = bytes;
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    auto parsed = shell::parse_message(json::utf8_lossy(text));
    if (parsed && parsed->is_object()) {
      content = std::move(parsed).value();
    } else {
      auto aside = move_aside(file_);
      if (!aside) return fail(aside.error());
      std::cerr << "store: " << file_.string() << " holds no valid JSON object; moved it to " << aside->string()
                << " and started empty\n";
    }
  }
  std::lock_guard lock(mutex_);
  content_ = std::move(content);
  dirty_ = false;
  first_change_.reset();
  due_.reset();
  unsaved_keys_.clear();
  retries_ = 0;
  return Unit{};
}

void Store::note_change(const std::string& key) { unsaved_keys_.insert(key); }

std::optional<shell::Json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = content_.find(key);
  if (it == content_.end()) return std::nullopt;
  return *it;
}

void Store::set(const std::string& key, shell::Json value) {
  std::lock_guard lock(mutex_);
  content_[key] = std::move(value);
  note_change(key);
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return content_.contains(key);
}

bool Store::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (content_.erase(key) == 0) return false;
  note_change(key);
  return true;
}

void Store::clear() {
  std::lock_guard lock(mutex_);
  for (const auto& item : content_.items()) note_change(item.key());
  content_ = shell::Json::object();
}

std::vector<std::string> Store::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& item : content_.items()) out.push_back(item.key());
  return out;
}

shell::Json Store::values() const {
  std::lock_guard lock(mutex_);
  shell::Json out = shell::Json::array();
  for (const auto& item : content_.items()) out.push_back(item.value());
  return out;
}

shell::Json Store::entries() const {
  std::lock_guard lock(mutex_);
  shell::Json out = shell::Json::array();
  for (const auto& item : content_.items()) out.push_back(shell::Json::array({item.key(), item.value()}));
  return out;
}

std::size_t Store::size() const {
  std::lock_guard lock(mutex_);
  return content_.size();
}

Result<Unit> Store::reload() {
  std::lock_guard writing(write_mutex_);
  return read_file();
}

Result<Unit> Store::save() {
  std::lock_guard writing(write_mutex_);
  std::string text;
  std::set<std::string> saving;
  {
    std::lock_guard lock(mutex_);
    append_file_text(text, content_, 0);
    dirty_ = false;
    first_change_.reset();
    due_.reset();
    saving.swap(unsaved_keys_);
  }
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  const auto halfway = [this] {
    if (hook_) hook_(file_);
  };
  const std::error_code error = posix::replace_file(file_, text, halfway);
  std::lock_guard lock(mutex_);
  if (error) {
    unsaved_keys_.merge(saving);
    ++failed_saves_;
    // Unless a change came meanwhile (and set its own time), try again later, each
    // time after a longer pause, and after the last attempt wait for the next change.
    if (!dirty_) {
      dirty_ = true;
      if (retries_ < retry_.attempts) {
        first_change_ = due_ = Clock::now() + retry_pause(retry_, retries_);
        ++retries_;
      }
    }
    return fail(std::string(text::write_failed) + file_.string() + ": " + error.message());
  }
  failed_saves_ = 0;
  retries_ = 0;
  return Unit{};
}

int Store::failed_saves() const {
  std::lock_guard lock(mutex_);
  return failed_saves_;
}

std::vector<std::string> Store::unsaved_keys() const {
  std::lock_guard lock(mutex_);
  return {unsaved_keys_.begin(), unsaved_keys_.end()};
}

void Store::mark_changed(Clock::duration delay, Clock::duration limit) {
  std::lock_guard lock(mutex_);
  auto now = Clock::now();
  dirty_ = true;
  retries_ = 0;
  if (!first_change_) first_change_ = now;
  due_ = std::min(now + delay, *first_change_ + limit);
}

std::optional<Clock::time_point> Store::due() const {
  std::lock_guard lock(mutex_);
  return due_;
}

bool Store::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

}  // namespace qv::services::store
