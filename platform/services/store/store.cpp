// Reading, moving aside and writing one key-value file.
#include "platform/services/store/store.hpp"

#include <ctime>
#include <iostream>
#include <system_error>

#include "base/json/utf8.hpp"
#include "base/posix.hpp"
#include "platform/services/store/texts.hpp"

namespace qv::services::store {
namespace {

// A failed save is tried again after this long.
constexpr auto retry_after = std::chrono::seconds(1);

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

Result<std::shared_ptr<Store>> Store::open(std::filesystem::path file, WriteHook hook) {
  posix::remove_stale_temporaries(file);
  std::shared_ptr<Store> store(new Store(std::move(file), std::move(hook)));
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
    auto parsed = shell::parse_message(json::utf8_lossy(bytes));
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
  return Unit{};
}

std::optional<shell::Json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = content_.find(key);
  if (it == content_.end()) return std::nullopt;
  return *it;
}

void Store::set(const std::string& key, shell::Json value) {
  std::lock_guard lock(mutex_);
  content_[key] = std::move(value);
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return content_.contains(key);
}

bool Store::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  return content_.erase(key) > 0;
}

void Store::clear() {
  std::lock_guard lock(mutex_);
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
  {
    std::lock_guard lock(mutex_);
    text = content_.dump(2, ' ', false, shell::Json::error_handler_t::replace);
    dirty_ = false;
    first_change_.reset();
    due_.reset();
  }
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  const auto halfway = [this] {
    if (hook_) hook_(file_);
  };
  if (const std::error_code error = posix::replace_file(file_, text, halfway)) {
    std::lock_guard lock(mutex_);
    if (!dirty_) {
      dirty_ = true;
      first_change_ = due_ = Clock::now() + retry_after;
    }
    return fail(std::string(text::write_failed) + file_.string() + ": " + error.message());
  }
  return Unit{};
}

void Store::mark_changed(Clock::duration delay, Clock::duration limit) {
  std::lock_guard lock(mutex_);
  auto now = Clock::now();
  dirty_ = true;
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
