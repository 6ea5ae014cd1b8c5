// The migration runner. Each round takes the write lock (BEGIN IMMEDIATE, waiting out
// the busy time-out), reads the record, checks it, applies at most one migration and
// commits: a second process waits for the lock and then finds that version recorded.
#include "platform/services/sql/migrator.hpp"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/services/sql/texts.hpp"

namespace qv::services::sql {
namespace {

const std::string create_table_sql = "CREATE TABLE IF NOT EXISTS " + std::string(MIGRATIONS_TABLE) +
                                     " (\n"
                                     "    version BIGINT PRIMARY KEY,\n"
                                     "    description TEXT NOT NULL,\n"
                                     "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
                                     "    success BOOLEAN NOT NULL,\n"
                                     "    checksum BLOB NOT NULL,\n"
                                     "    execution_time BIGINT NOT NULL\n"
                                     ")";

struct Recorded {
  bool success;
  std::string checksum;
};

Result<Unit> exec(sqlite3* db, const std::string& sql, std::string_view what) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return Unit{};
  std::string why = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return fail(std::string(what) + ": " + why);
}

Result<std::map<std::int64_t, Recorded>> read_record(sqlite3* db) {
  std::string sql = "SELECT version, success, checksum FROM " + std::string(MIGRATIONS_TABLE) + " ORDER BY version";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    return fail(sqlite_error(db, text::read_record_failed));
  std::map<std::int64_t, Recorded> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, 2));
    rows[sqlite3_column_int64(stmt, 0)] = {
        sqlite3_column_int64(stmt, 1) != 0,
        std::string(blob ? blob : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)))};
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return fail(sqlite_error(db, text::read_record_failed));
  return rows;
}

Result<Unit> insert_row(sqlite3* db, const Migration& m, const std::string& checksum) {
  std::string sql = "INSERT INTO " + std::string(MIGRATIONS_TABLE) +
                    " (version, description, success, checksum, execution_time) VALUES (?1, ?2, TRUE, ?3, -1)";
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(stmt, 1, m.version);
    sqlite3_bind_text64(stmt, 2, m.description.data(), m.description.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_blob64(stmt, 3, checksum.data(), checksum.size(), SQLITE_STATIC);
    rc = sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return fail(sqlite_error(db, text::migration(m.version) + std::string(text::not_recorded)));
  return Unit{};
}

void set_execution_time(sqlite3* db, std::int64_t version, std::int64_t nanoseconds) {
  std::string sql = "UPDATE " + std::string(MIGRATIONS_TABLE) + " SET execution_time = ?1 WHERE version = ?2";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(stmt, 1, nanoseconds);
    sqlite3_bind_int64(stmt, 2, version);
    sqlite3_step(stmt);  // only a statistic: the migration itself is committed
  }
  sqlite3_finalize(stmt);
}

// Refuses a recorded migration whose text is no longer the registered one.
Result<Unit> check_checksum(const Migration& m, const Recorded& row) {
  if (row.checksum != migration_checksum(m.sql))
    return fail(text::migration(m.version) + std::string(text::checksum_changed));
  return Unit{};
}

// The refusals that concern the record as a whole.
Result<Unit> check_record(const std::map<std::int64_t, Recorded>& rows, const std::set<std::int64_t>& known) {
  for (const auto& [version, row] : rows) {
    if (!row.success)
      return fail(text::migration(version) + std::string(text::partially_migrated));
  }
  for (const auto& [version, row] : rows) {
    if (!known.contains(version))
      return fail(text::migration(version) + std::string(text::unknown_migration));
  }
  return Unit{};
}

// What a database's schema is made of, object by object ("table notes", "index i"),
// each with its columns in order: a view's too, none for an index or a trigger.
struct Column {
  std::string name;
  std::string definition;  // declared type, NOT NULL, default, place in the primary key
};
using Schema = std::map<std::string, std::vector<Column>>;

const std::string read_schema_sql =
    "SELECT s.type || ' ' || s.name, c.name, "
    "c.type || ' ' || c.\"notnull\" || ' ' || quote(c.dflt_value) || ' ' || c.pk "
    "FROM sqlite_schema AS s LEFT JOIN pragma_table_info(s.name) AS c "
    "WHERE s.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND s.name <> '" + std::string(MIGRATIONS_TABLE) + "' "
    "ORDER BY s.type, s.name, c.cid";

Result<Schema> read_schema(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, read_schema_sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    return fail(sqlite_error(db, text::read_schema_failed));
  auto column_text = [stmt](int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    return std::string(p ? p : "");
  };
  Schema schema;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    auto& columns = schema[column_text(0)];
    if (sqlite3_column_type(stmt, 1) != SQLITE_NULL) columns.push_back({column_text(1), column_text(2)});
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return fail(sqlite_error(db, text::read_schema_failed));
  return schema;
}

Result<bool> has_record_table(sqlite3* db) {
  const std::string sql = "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '" +
                          std::string(MIGRATIONS_TABLE) + "'";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    return fail(sqlite_error(db, text::read_schema_failed));
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(sqlite_error(db, text::read_schema_failed));
  return rc == SQLITE_ROW;
}

// The first way in which `found` is not `expected`, or nothing when they are the same.
std::optional<std::string> first_difference(const Schema& found, const Schema& expected) {
  for (const auto& [object, columns] : found) {
    auto wanted = expected.find(object);
    if (wanted == expected.end()) return text::extra_object(object);
    const std::string_view name = std::string_view(object).substr(object.find(' ') + 1);
    const auto& want = wanted->second;
    auto has = [](const std::vector<Column>& list, const std::string& column) {
      return std::any_of(list.begin(), list.end(), [&](const Column& c) { return c.name == column; });
    };
    // A table's column names are distinct, so past these two checks both lists have a
    // column at i.
    for (std::size_t i = 0; i < std::max(columns.size(), want.size()); ++i) {
      if (i < columns.size() && !has(want, columns[i].name)) return text::extra_column(name, columns[i].name);
      if (i < want.size() && !has(columns, want[i].name)) return text::missing_column(name, want[i].name);
      if (columns[i].name != want[i].name || columns[i].definition != want[i].definition)
        return text::changed_column(name, columns[i].name);
    }
  }
  for (const auto& [object, columns] : expected) {
    if (!found.contains(object)) return text::missing_object(object);
  }
  return std::nullopt;
}

// The schema that the recorded migrations of `list` create, applied in list order to an
// empty database in memory; refuses a recorded text that is not the registered one.
Result<Schema> schema_of_record(const std::vector<Migration>& list, const std::map<std::int64_t, Recorded>& rows) {
  auto scratch = Connection::open_as_found(":memory:", default_busy_timeout);
  if (!scratch) return fail(scratch.error());
  sqlite3* db = (*scratch)->handle();
  for (const Migration& m : list) {
    auto found = rows.find(m.version);
    if (found == rows.end()) continue;
    auto unchanged = check_checksum(m, found->second);
    if (!unchanged) return fail(unchanged.error());
    auto applied = exec(db, std::string(m.sql), text::migration(m.version) + std::string(text::migration_failed));
    if (!applied) return fail(applied.error());
  }
  return read_schema(db);
}

}  // namespace

Result<Unit> check_schema(Connection& connection, const std::vector<Migration>& list) {
  sqlite3* db = connection.handle();
  std::set<std::int64_t> known;
  for (const Migration& m : list) known.insert(m.version);

  // One read transaction, so that the schema and the record are of the same moment
  // while another process migrates the file: each of its commits keeps them matching.
  auto begun = exec(db, "BEGIN", text::read_schema_failed);
  if (!begun) return begun;
  auto read = [&]() -> Result<std::pair<Schema, std::map<std::int64_t, Recorded>>> {
    auto found = read_schema(db);
    if (!found) return fail(found.error());
    auto recorded = has_record_table(db);
    if (!recorded) return fail(recorded.error());
    std::map<std::int64_t, Recorded> rows;
    if (*recorded) {
      auto record = read_record(db);
      if (!record) return fail(record.error());
      rows = std::move(record).value();
    }
    return std::pair{std::move(found).value(), std::move(rows)};
  }();
  (void)exec(db, "ROLLBACK", "");
  if (!read) return fail(read.error());
  const auto& [found, rows] = *read;

  if (rows.empty()) {
    if (found.empty()) return Unit{};  // a new database
    return fail(text::not_made_here(found.begin()->first));
  }
  auto checked = check_record(rows, known);
  if (!checked) return checked;
  auto expected = schema_of_record(list, rows);
  if (!expected) return fail(expected.error());
  if (auto difference = first_difference(found, *expected)) return fail(text::unexplained_schema(*difference));
  return Unit{};
}

std::string migration_checksum(std::string_view sql) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(sql.data(), sql.size(), digest, &size, EVP_sha384(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

Result<Unit> migrate(Connection& connection, const std::vector<Migration>& list, const MigrationHook& hook) {
  sqlite3* db = connection.handle();
  std::set<std::int64_t> known;
  for (const Migration& m : list) known.insert(m.version);

  std::size_t next = 0;  // the first migration not yet checked
  while (true) {
    auto begun = exec(db, "BEGIN IMMEDIATE", text::lock_failed);
    if (!begun) return begun;
    // Whatever happens below, the transaction does not outlive this round.
    auto rollback = [&](Result<Unit> why) {
      (void)exec(db, "ROLLBACK", "");
      return why;
    };
    auto created = exec(db, create_table_sql, text::create_table_failed);
    if (!created) return rollback(created);
    auto rows = read_record(db);
    if (!rows) return rollback(fail(rows.error()));
    auto checked = check_record(*rows, known);
    if (!checked) return rollback(checked);

    // Skip what is recorded with a matching digest; stop at the first one to apply.
    for (; next < list.size(); ++next) {
      auto found = rows->find(list[next].version);
      if (found == rows->end()) break;
      auto unchanged = check_checksum(list[next], found->second);
      if (!unchanged) return rollback(unchanged);
    }
    if (next == list.size()) return exec(db, "COMMIT", text::finish_failed);

    const Migration& m = list[next];
    auto started = std::chrono::steady_clock::now();
    auto applied = exec(db, std::string(m.sql), text::migration(m.version) + std::string(text::migration_failed));
    if (!applied) return rollback(applied);
    auto recorded = insert_row(db, m, migration_checksum(m.sql));
    if (!recorded) return rollback(recorded);
    if (hook) hook(m.version);
    auto committed = exec(db, "COMMIT", text::migration(m.version) + std::string(text::not_committed));
    if (!committed) return rollback(committed);
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    set_execution_time(db, m.version, elapsed.count());
    ++next;
  }
}

}  // namespace qv::services::sql
