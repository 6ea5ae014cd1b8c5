// The "sql" service: load, execute, select and close on SQLite files in the application
// folder, with the registered migrations applied on a URL's first load in a run. All
// database work runs on the task runtime; each open URL keeps a small pool of
// connections so that calls in flight at once do not queue behind one another.
#include "platform/services/sql/sql_service.hpp"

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
    return Lease(*this, std::move(opened).value());
  }

 private:
  void give_back(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
  }

  std::filesystem::path file_;
  std::chrono::milliseconds busy_timeout_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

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

    // The registry entry is taken once per run, and its lock is held until migrating
    // is done: a second load arriving meanwhile waits here, then finds no list.
    std::lock_guard registry(registry_mutex_);
    std::optional<std::vector<Migration>> list;
    if (auto it = pending_.find(url); it != pending_.end()) {
      list = std::move(it->second);
      pending_.erase(it);
    }
    std::shared_ptr<Pool> pool = find(url);
    if (!pool) pool = std::make_shared<Pool>(folder / *name, options_.busy_timeout);
    // Even without migrations, open once so that a file that is not a database is
    // refused here and not on the first query.
    auto lease = pool->acquire();
    if (!lease) return fail(lease.error());
    if (list) {
      auto migrated = migrate(**lease, *list, options_.before_commit);
      if (!migrated) return fail(std::string(text::migrate_failed) + url + ": " + migrated.error());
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
    bool closed = false;
    {
      // Connections still leased by a running query close when it finishes.
      std::lock_guard lock(open_mutex_);
      if (*db) {
        closed = open_.erase(**db) > 0;
      } else {
        closed = !open_.empty();
        open_.clear();
      }
    }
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
