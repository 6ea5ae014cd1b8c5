// One SQLite connection and the two things the page asks of it: run statements with
// bound values (rows affected, last insert id) and read rows as JSON text. Values are
// always bound, never pasted into the SQL, and rows are written straight to JSON text
// because a select of every note is the page's most frequent call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/shell/json.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace qv::services::sql {

// Waiting for another connection's lock (a second running instance of the program,
// the migrations of another process) before a statement gives up with "database is
// locked". Long enough that normal use never sees that error.
inline constexpr std::chrono::milliseconds default_busy_timeout{10000};

class Connection {
 public:
  // Opens (creating when missing) the database file at `file`, in write-ahead-log mode
  // so that readers never wait for a writer, confined to that one file: ATTACH fails
  // with SQLite's "too many attached databases - max 0", VACUUM is refused, and neither
  // extensions, the FTS3 tokenizer's pointers, the settings that reach past the
  // connection (where temporary files go, trust in the schema) nor statements that
  // corrupt the file are offered. Fails when the file cannot be opened or is not a
  // database, with SQLite's message.
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file,
                                                  std::chrono::milliseconds busy_timeout = default_busy_timeout);
  // The same, confined alike, but with the file as it was found: its header read and
  // nothing written, not even the journal mode, until switch_to_wal.
  static Result<std::unique_ptr<Connection>> open_as_found(const std::filesystem::path& file,
                                                           std::chrono::milliseconds busy_timeout);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Turns the file to write-ahead-log mode (kept in the file, so a no-op once done).
  // Fails as open does.
  Result<Unit> switch_to_wal();

  // From now on every statement on this connection ends with SQLite's "interrupted"
  // once `stop` is true, also one started after it was set. `stop` outlives the
  // connection.
  void stop_when(const std::atomic<bool>& stop);

  sqlite3* handle() const { return db_; }

 private:
  Connection(sqlite3* db, std::filesystem::path file, std::chrono::milliseconds busy_timeout)
      : db_(db), file_(std::move(file)), busy_timeout_(busy_timeout) {}
  sqlite3* db_;
  std::filesystem::path file_;  // for the errors of switch_to_wal
  std::chrono::milliseconds busy_timeout_;
};

struct ExecuteResult {
  std::int64_t rows_affected = 0;  // rows changed by the statements themselves
  std::int64_t last_insert_id = 0;
};

// Runs every statement of `query` with `values` (a JSON array, or null for none)
// bound to its parameters: "$1".."$n" (also "?1".."?n", and "?" by position). A
// string binds as TEXT, an integer that fits 64 bits as INTEGER, any other number as
// REAL, true/false as 1/0, null as NULL, an array or object as its JSON text. A query
// holding a NUL character is refused before any of it runs: SQLite reads no further.
Result<ExecuteResult> execute(Connection& connection, std::string_view query, const shell::Json& values);

// The rows of `query`, run like execute, as the text of a JSON array of objects keyed
// by column name in column order: INTEGER and REAL as numbers, TEXT as strings (invalid
// UTF-8 as U+FFFD), NULL as null, BLOB as an array of byte numbers. Written a piece at a
// time, so that a large answer can be sent while the rows are still being read; the
// statement being read, and so the connection, stays in use until the rows end or the
// writer is destroyed.
class RowWriter {
 public:
  RowWriter(Connection& connection, std::string query, shell::Json values);
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // Appends rows to `out` until it has grown by at least `piece` bytes or the rows end:
  // true while more follows, false once the array is complete. Fails with the error of
  // the statement that failed, or with shell::answer_too_large() (the row that would take
  // the array past shell::MAX_ANSWER is not written); nothing more is written after that.
  Result<bool> write(std::string& out, std::size_t piece);

 private:
  Result<Unit> start_next_statement();

  sqlite3* db_;
  std::string query_;
  shell::Json values_;
  std::size_t at_ = 0;                 // where the next statement of the query begins
  sqlite3_stmt* stmt_ = nullptr;       // the statement whose rows are being read
  std::vector<std::string> keys_;      // its columns' keys, each written as `"name":`
  std::size_t written_ = 0;            // bytes of the array written by the writes before
  bool started_ = false, first_row_ = true, done_ = false;
};

// "{what}: {SQLite's message}" for the connection's last error.
std::string sqlite_error(sqlite3* db, std::string_view what);

}  // namespace qv::services::sql
