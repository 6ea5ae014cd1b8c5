// The "store" service: JSON key-value files in the application folder, addressed by a
// resource id. Reading and writing keys happens at once on the calling thread; file
// work (load, reload, save) runs on the task runtime, and one saver thread writes each
// changed store shortly after its latest change.
#include "platform/services/store/store_service.hpp"

#include <condition_variable>
#include <iostream>
#include <map>
#include <thread>

#include "platform/services/common/file_names.hpp"
#include "platform/services/services.hpp"
#include "platform/services/store/store.hpp"
#include "platform/services/store/texts.hpp"
#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"

namespace qv::services::store {
namespace {

// Store files are JSON files: a store must never take another file of the folder (the
// database, its journal) for a damaged store and move it aside or overwrite it.
constexpr std::string_view store_suffix = ".json";

bool is_store_name(std::string_view path) {
  return is_plain_file_name(path) && path.size() > store_suffix.size() && path.ends_with(store_suffix);
}

class StoreService final : public shell::Service {
 public:
  explicit StoreService(StoreServiceOptions options) : options_(std::move(options)) {
    saver_ = std::thread([this] { save_loop(); });
  }

  // Stops the saver and writes whatever is still unsaved, so a change made just
  // before the program ends is not lost; what still cannot be written is named.
  ~StoreService() override {
    {
      std::lock_guard lock(saver_mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    saver_.join();
    for (const auto& store : all()) {
      if (!store->dirty()) continue;
      if (auto saved = store->save(); !saved)
        std::cerr << text::changes_lost(store->unsaved_keys(), saved.error()) << "\n";
    }
  }

  bool handle(std::string_view command, shell::Call& call, shell::Application& app) override {
    if (command == "load") return load(call, app);
    if (command == "get_store") return get_store(call, app);
    if (command == "reload" || command == "save") return file_work(command, call, app);
    if (command == "get" || command == "set" || command == "has" || command == "delete" || command == "clear" ||
        command == "reset" || command == "keys" || command == "values" || command == "entries" || command == "length")
      return key_work(command, call);
    return false;
  }

 private:
  Result<std::filesystem::path> file_for(const shell::Call& call, shell::Application& app) {
    auto path = shell::arg_string(call, "path");
    if (!path) return fail(path.error());
    if (!is_store_name(*path)) return fail(text::bad_path(*path));
    return app.paths().app_data_dir / *path;
  }

  bool load(shell::Call& call, shell::Application& app) {
    auto file = file_for(call, app);
    if (!file) return reject(call, file.error());
    // `options` are accepted and ignored: no store has defaults or its own timing.
    app.tasks().spawn([this, file = *file, reply = call.reply] {
      auto rid = open_store(file);
      if (!rid) return reply.reject(rid.error());
      reply.resolve(*rid);
    });
    return true;
  }

  Result<std::uint64_t> open_store(const std::filesystem::path& file) {
    // One open at a time, so two loads of one file end with one store.
    std::lock_guard opening(open_mutex_);
    if (auto rid = find_rid(file)) return *rid;
    auto store = Store::open(file, options_.write_hook, options_.retry);
    if (!store) return fail(store.error());
    std::lock_guard lock(mutex_);
    std::uint64_t rid = next_rid_++;
    by_rid_[rid] = std::move(store).value();
    by_file_[file.string()] = rid;
    return rid;
  }

  bool get_store(shell::Call& call, shell::Application& app) {
    auto file = file_for(call, app);
    if (!file) return reject(call, file.error());
    auto rid = find_rid(*file);
    return answer(call, rid ? shell::Json(*rid) : shell::Json());
  }

  bool file_work(std::string_view command, shell::Call& call, shell::Application& app) {
    auto store = store_for(call);
    if (!store) return reject(call, store.error());
    app.tasks().spawn([this, reload = command == "reload", store = *store, reply = call.reply] {
      auto done = reload ? store->reload() : store->save();
      if (!done) {
        if (!reload) {
          report(*store, done);
          // A failed save stays due for a retry, which the saver must learn about.
          wake_saver();
        }
        return reply.reject(done.error());
      }
      reply.resolve(nullptr);
    });
    return true;
  }

  bool key_work(std::string_view command, shell::Call& call) {
    auto found = store_for(call);
    if (!found) return reject(call, found.error());
    Store& store = **found;
    if (command == "clear" || command == "reset") {
      // No store has defaults, so a reset empties it like clear.
      store.clear();
      changed(store);
      return answer(call, nullptr);
    }
    if (command == "keys") return answer(call, store.keys());
    if (command == "values") return answer(call, store.values());
    if (command == "entries") return answer(call, store.entries());
    if (command == "length") return answer(call, store.size());

    auto key = shell::arg_string(call, "key");
    if (!key) return reject(call, key.error());
    if (command == "get") {
      auto value = store.get(*key);
      return answer(call, shell::Json{{"exists", value.has_value()}, {"value", value.value_or(nullptr)}});
    }
    if (command == "has") return answer(call, store.has(*key));
    if (command == "delete") {
      bool existed = store.erase(*key);
      if (existed) changed(store);
      return answer(call, existed);
    }
    // set
    auto value = shell::arg_json(call, "value");
    if (!value) return reject(call, value.error());
    store.set(*key, std::move(value).value());
    changed(store);
    return answer(call, nullptr);
  }

  Result<std::shared_ptr<Store>> store_for(const shell::Call& call) {
    auto rid = shell::arg_uint(call, "rid");
    if (!rid) return fail(rid.error());
    std::lock_guard lock(mutex_);
    auto it = by_rid_.find(*rid);
    if (it == by_rid_.end()) return fail(text::not_open(*rid));
    return it->second;
  }

  std::optional<std::uint64_t> find_rid(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    auto it = by_file_.find(file.string());
    if (it == by_file_.end()) return std::nullopt;
    return it->second;
  }

  std::vector<std::shared_ptr<Store>> all() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Store>> out;
    for (const auto& [rid, store] : by_rid_) out.push_back(store);
    return out;
  }

  void changed(Store& store) {
    store.mark_changed(options_.autosave_delay, options_.autosave_limit);
    wake_saver();
  }

  // Makes the saver look at the stores' deadlines again.
  void wake_saver() {
    {
      std::lock_guard lock(saver_mutex_);
      ++generation_;
    }
    wake_.notify_one();
  }

  // One line per streak of failed saves, not one per retry.
  static void report(const Store& store, const Result<Unit>& saved) {
    if (!saved && store.failed_saves() == 1) std::cerr << text::save_failed(saved.error()) << "\n";
  }

  // The saver: sleeps until the earliest due store, writes every due one, and wakes
  // early whenever a change moves a deadline.
  void save_loop() {
    std::unique_lock lock(saver_mutex_);
    while (!stopping_) {
      auto now = Clock::now();
      std::optional<Clock::time_point> earliest;
      std::vector<std::shared_ptr<Store>> due_now;
      for (const auto& store : all()) {
        auto due = store->due();
        if (!due) continue;
        if (*due <= now) {
          due_now.push_back(store);
        } else if (!earliest || *due < *earliest) {
          earliest = due;
        }
      }
      if (!due_now.empty()) {
        lock.unlock();
        for (const auto& store : due_now) report(*store, store->save());
        lock.lock();
        continue;
      }
      auto seen = generation_;
      auto woken = [&] { return stopping_ || generation_ != seen; };
      if (earliest) {
        wake_.wait_until(lock, *earliest, woken);
      } else {
        wake_.wait(lock, woken);
      }
    }
  }

  const StoreServiceOptions options_;
  std::mutex open_mutex_;
  std::mutex mutex_;  // the maps below
  std::map<std::uint64_t, std::shared_ptr<Store>> by_rid_;
  std::map<std::string, std::uint64_t> by_file_;
  std::uint64_t next_rid_ = 1;

  std::mutex saver_mutex_;
  std::condition_variable wake_;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::thread saver_;
};

}  // namespace

std::unique_ptr<shell::Service> make_store_service(StoreServiceOptions options) {
  return std::make_unique<StoreService>(std::move(options));
}

}  // namespace qv::services::store

namespace qv::services {

std::unique_ptr<shell::Service> make_store_service() { return store::make_store_service({}); }

}  // namespace qv::services
