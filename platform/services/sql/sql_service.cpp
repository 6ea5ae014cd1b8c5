// The "sql" service: load, execute, select and close on SQLite files in the application
// folder, with the registered migrations applied by a URL's loads in a run until they
// are (a refused database stays refused, each load checking it again). All
// database work runs on the task runtime; each open URL keeps a small pool of
// connections so that calls in flight at once do not queue behind one another.
#include "platform/services/sql/sql_service.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/services/common/file_names.hpp"
#include "platform/services/services.hpp"
#include "platform/services/sql/texts.hpp"
#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"

namespace qv::services::sql {
namespace {

constexpr std::string_view url_prefix = "sqlite:";

// The open connections of one database file. A connection is used by one task at a
// time; an idle one is kept for the next call.
class Pool {
 public:
  Pool(std::filesystem::path file, std::chrono::milliseconds busy_timeout)
      : file_(std::move(file)), busy_timeout_(busy_timeout) {}

  // A connection handed back to the pool when the lease ends.
  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), connection_(std::move(c)) {}
    Lease(Lease&&) = default;
    ~Lease() {
      if (connection_) pool_->give_back(std::move(connection_));
    }
    Connection& operator*() { return *connection_; }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  Result<Lease> acquire() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(c));
      }
    }
    auto opened = Connection::open(file_, busy_timeout_);
    if (!opened) return fail(opened.error());
    (*opened)->stop_when(closed_);
    return Lease(*this, std::move(opened).value());
  }

  // Keeps a connection opened elsewhere (the one the migrations ran on) for the next call.
  void keep(std::unique_ptr<Connection> c) {
    c->stop_when(closed_);
    give_back(std::move(c));
  }

  // Ends the statements running on the pool's connections, and any started later: a
  // closed database holds no worker.
  void close() { closed_ = true; }

  const std::filesystem::path& file() const { return file_; }
  std::chrono::milliseconds busy_timeout() const { return busy_timeout_; }

 private:
  void give_back(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
  }

  std::filesystem::path file_;
  std::chrono::milliseconds busy_timeout_;
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// The first connection of a database with registered migrations: the file is checked as
// found, before anything is written to it (not even the switch to WAL), then migrated.
Result<std::unique_ptr<Connection>> open_migrated(const Pool& pool, const std::vector<Migration>& list,
                                                  const MigrationHook& hook) {
  auto opened = Connection::open_as_found(pool.file(), pool.busy_timeout());
  if (!opened) return opened;
  Connection& connection = **opened;
  auto checked = check_schema(connection, list);
  if (!checked) return fail(checked.error());
  auto switched = connection.switch_to_wal();
  if (!switched) return fail(switched.error());
  auto migrated = migrate(connection, list, hook);
  if (!migrated) return fail(migrated.error());
  return opened;
}

// A select's rows beyond its first piece, read as they are sent. The statement and its
// connection are held until the rows end, then the connection goes back to the pool; the
// pool outlives a close of its database meanwhile.
class RowStream final : public shell::ValueStream {
 public:
  RowStream(std::shared_ptr<Pool> pool, Pool::Lease lease, std::string query, shell::Json values)
      : pool_(std::move(pool)), lease_(std::move(lease)) {
    rows_.emplace(**lease_, std::move(query), std::move(values));
  }

  Result<bool> write(std::string& out, std::size_t piece) {
    Result<bool> more = rows_->write(out, piece);
    if (!more || !*more) {
      rows_.reset();
      lease_.reset();
    }
    return more;
  }
  // After an error the rows written so far are closed, so the text stays one value.
  Result<bool> next(std::string& out) override {
    Result<bool> more = write(out, NEXT_PIECE);
    if (!more) out.push_back(']');
    return more;
  }

 private:
  // Large enough that the sender writes to its connection in few calls, small enough to
  // stay out of the way of the memory the rows themselves need.
  static constexpr std::size_t NEXT_PIECE = std::size_t(256) << 10;
  std::shared_ptr<Pool> pool_;
  std::optional<Pool::Lease> lease_;
  std::optional<RowWriter> rows_;
};

// A select's answer: whole when its rows fit in the first piece, so that almost every
// answer, and every error found before the rows grow large, is given exactly as it is;
// beyond that the rest follows as a stream that the sender reads while it sends.
void answer_rows(std::shared_ptr<Pool> pool, std::string query, shell::Json values, const shell::Reply& reply) {
  constexpr std::size_t FIRST_PIECE = std::size_t(256) << 10;
  auto lease = pool->acquire();
  if (!lease) return reply.reject(lease.error());
  auto rows = std::make_shared<RowStream>(std::move(pool), std::move(lease).value(), std::move(query), std::move(values));
  std::string first;
  first.reserve(FIRST_PIECE + FIRST_PIECE / 4);
  Result<bool> more = rows->write(first, FIRST_PIECE);
  if (!more) return reply.reject(more.error());
  if (!*more) return reply.resolve_json(std::move(first));
  reply.resolve_stream(std::move(first), std::move(rows));
}

class SqlService final : public shell::Service {
 public:
  SqlService(std::map<std::string, std::vector<Migration>> migrations, SqlServiceOptions options)
      : pending_(std::move(migrations)), options_(std::move(options)) {}

  bool handle(std::string_view command, shell::Call& call, shell::Application& app) override {
    if (command == "load") return load(call, app);
    if (command == "execute") return query(call, app, /*select=*/false);
    if (command == "select") return query(call, app, /*select=*/true);
    if (command == "close") return close(call, app);
    return false;
  }

 private:
  bool load(shell::Call& call, shell::Application& app) {
    auto db = shell::arg_string(call, "db");
    if (!db) return reject(call, db.error());
    app.tasks().spawn([this, url = *db, folder = app.paths().app_data_dir, reply = call.reply] {
      auto loaded = open_database(url, folder);
      if (loaded) {
        reply.resolve(url);
      } else {
        reply.reject(loaded.error());
      }
    });
    return true;
  }

  Result<Unit> open_database(const std::string& url, const std::filesystem::path& folder) {
    auto name = database_file_name(url);
    if (!name) return fail(name.error());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(std::string(text::create_folder_failed) + folder.string() + ": " + ec.message());

    // The registry's lock is held until migrating is done: a second load arriving
    // meanwhile waits here. The list is dropped only once it is applied, so that every
    // later load of a refused database checks it again and is refused again.
    std::lock_guard registry(registry_mutex_);
    auto pending = pending_.find(url);
    std::shared_ptr<Pool> pool = find(url);
    if (!pool) pool = std::make_shared<Pool>(folder / *name, options_.busy_timeout);
    if (pending != pending_.end()) {
      auto migrated = open_migrated(*pool, pending->second, options_.before_commit);
      if (!migrated) return fail(std::string(text::migrate_failed) + url + ": " + migrated.error());
      pool->keep(std::move(migrated).value());
      pending_.erase(pending);
    } else {
      // Even without migrations, open once so that a file that is not a database is
      // refused here and not on the first query.
      auto lease = pool->acquire();
      if (!lease) return fail(lease.error());
    }
    std::lock_guard lock(open_mutex_);
    open_.try_emplace(url, std::move(pool));
    return Unit{};
  }

  bool query(shell::Call& call, shell::Application& app, bool select) {
    auto strings = shell::read_strings<2>(call, {"db", "query"});
    if (!strings) return true;
    const std::string db((*strings)[0]);
    std::string sql((*strings)[1]);
    auto values = shell::opt_json(call, "values");
    if (!values) return reject(call, values.error());
    shell::Json vals = values->value_or(shell::Json::array());
    if (!vals.is_array()) return reject(call, shell::invalid_argument(call.name, "values", text::values_not_array));
    std::shared_ptr<Pool> pool = find(db);
    if (!pool) return reject(call, text::not_loaded(db));
    if (select) {
      app.tasks().spawn([pool, sql = std::move(sql), vals = std::move(vals), reply = call.reply]() mutable {
        answer_rows(std::move(pool), std::move(sql), std::move(vals), reply);
      });
      return true;
    }
    app.tasks().spawn([pool, sql = std::move(sql), vals = std::move(vals), reply = call.reply] {
      // The connection goes back to the pool before the answer leaves, so that the
      // page's next call finds it idle instead of opening another.
      Result<ExecuteResult> done = [&]() -> Result<ExecuteResult> {
        auto lease = pool->acquire();
        if (!lease) return fail(lease.error());
        return execute(**lease, sql, vals);
      }();
      if (!done) return reply.reject(done.error());
      reply.resolve(shell::Json{{"rowsAffected", done->rows_affected}, {"lastInsertId", done->last_insert_id}});
    });
    return true;
  }

  bool close(shell::Call& call, shell::Application&) {
    auto db = shell::opt_string(call, "db");
    if (!db) return reject(call, db.error());
    std::vector<std::shared_ptr<Pool>> closing;
    {
      std::lock_guard lock(open_mutex_);
      for (auto it = open_.begin(); it != open_.end();) {
        if (*db && it->first != **db) {
          ++it;
          continue;
        }
        closing.push_back(std::move(it->second));
        it = open_.erase(it);
      }
    }
    // Queries still running are stopped; their connections close when they let go. The
    // idle ones close here, before the answer, so that a closed database is whole in its
    // file when the caller hears of it.
    const bool closed = !closing.empty();
    for (const auto& pool : closing) pool->close();
    closing.clear();
    return answer(call, closed);
  }

  std::shared_ptr<Pool> find(const std::string& url) {
    std::lock_guard lock(open_mutex_);
    auto it = open_.find(url);
    return it == open_.end() ? nullptr : it->second;
  }

  std::mutex registry_mutex_;
  std::map<std::string, std::vector<Migration>> pending_;
  std::mutex open_mutex_;
  std::map<std::string, std::shared_ptr<Pool>> open_;
  SqlServiceOptions options_;
};

}  // namespace

Result<std::string> database_file_name(std::string_view url) {
  if (url.starts_with(url_prefix)) {
    std::string_view name = url.substr(url_prefix.size());
    if (is_plain_file_name(name)) return std::string(name);
  }
  return fail(text::invalid_url(url));
}

std::unique_ptr<shell::Service> make_sql_service(std::map<std::string, std::vector<Migration>> migrations_by_url,
                                                 SqlServiceOptions options) {
  return std::make_unique<SqlService>(std::move(migrations_by_url), std::move(options));
}

}  // namespace qv::services::sql

namespace qv::services {

std::unique_ptr<shell::Service> make_sql_service(std::map<std::string, std::vector<Migration>> migrations_by_url) {
  return sql::make_sql_service(std::move(migrations_by_url), {});
}

}  // namespace qv::services
