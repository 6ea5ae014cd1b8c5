// The migration runner. Each round takes the write lock (BEGIN IMMEDIATE, waiting out
// the busy time-out), reads the record, checks it, applies at most one migration and
// commits: a second process waits for the lock and then finds that version recorded.
#include "platform/services/sql/migrator.hpp"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <set>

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

}  // namespace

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
      if (found->second.checksum != migration_checksum(list[next].sql))
        return rollback(fail(text::migration(list[next].version) + std::string(text::checksum_changed)));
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
