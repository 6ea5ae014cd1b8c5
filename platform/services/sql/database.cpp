// SQLite statements with bound values, and rows written to JSON text as they are read.
#include "platform/services/sql/database.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "platform/services/common/json_text.hpp"
#include "platform/services/sql/texts.hpp"
#include "platform/shell/call.hpp"

namespace qv::services::sql {
namespace {

// A prepared statement, finalised on every path.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// The 1-based position in `values` that parameter `index` takes, or 0 when its name
// is not a positional form.
std::size_t value_position(sqlite3_stmt* stmt, int index) {
  const char* name = sqlite3_bind_parameter_name(stmt, index);
  if (!name) return static_cast<std::size_t>(index);  // a bare "?"
  std::string_view n(name);
  if (n.size() < 2 || (n[0] != '$' && n[0] != '?')) return 0;
  std::size_t position = 0;
  for (char c : n.substr(1)) {
    if (c < '0' || c > '9' || position > 100000) return 0;
    position = position * 10 + static_cast<std::size_t>(c - '0');
  }
  return position;
}

Result<Unit> bind_value(sqlite3_stmt* stmt, int index, const shell::Json& v) {
  int rc;
  switch (v.type()) {
    case shell::Json::value_t::null:
      rc = sqlite3_bind_null(stmt, index);
      break;
    case shell::Json::value_t::boolean:
      rc = sqlite3_bind_int64(stmt, index, v.get<bool>() ? 1 : 0);
      break;
    case shell::Json::value_t::number_integer:
      rc = sqlite3_bind_int64(stmt, index, v.get<std::int64_t>());
      break;
    case shell::Json::value_t::number_unsigned: {
      auto u = v.get<std::uint64_t>();
      rc = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(u))
               : sqlite3_bind_double(stmt, index, static_cast<double>(u));
      break;
    }
    case shell::Json::value_t::number_float:
      rc = sqlite3_bind_double(stmt, index, v.get<double>());
      break;
    case shell::Json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    default: {  // arrays and objects travel as their JSON text
      std::string text = shell::to_json_text(v);
      rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  if (rc != SQLITE_OK) return fail(sqlite_error(sqlite3_db_handle(stmt), text::bind_failed(index)));
  return Unit{};
}

Result<Unit> bind_all(sqlite3_stmt* stmt, const shell::Json& values) {
  int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    std::size_t position = value_position(stmt, i);
    if (position == 0) {
      const char* name = sqlite3_bind_parameter_name(stmt, i);
      return fail(text::unsupported_parameter(name ? name : "?"));
    }
    if (position > values.size()) {
      return fail(text::too_few_values(position, values.size()));
    }
    auto bound = bind_value(stmt, i, values[position - 1]);
    if (!bound) return bound;
  }
  return Unit{};
}

// SQLite reads a query's text no further than a NUL character, so a query holding one
// is refused whole, before any of its statements runs, rather than cut short.
Result<Unit> check_text(std::string_view query) {
  const std::size_t nul = query.find('\0');
  if (nul == std::string_view::npos) return Unit{};
  return fail(std::string(text::prepare_failed) + ": " + text::holds_nul(nul));
}

// The statement's first keyword, in upper case, past the spaces and comments before it.
std::string first_keyword(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      i = std::min(sql.find('\n', i), sql.size());
    } else if (sql.substr(i, 2) == "/*") {
      i = std::min(sql.find("*/", i + 2), sql.size() - 2) + 2;
    } else {
      break;
    }
  }
  std::string word;
  for (; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
    word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i]))));
  return word;
}

// Prepares the statement of `query` that begins at `at` into `stmt`, binds `values` to
// it and moves `at` past it. When SQLite finds no statement in the rest (spaces,
// comments), `stmt` stays empty and `at` moves to the end: the list ends where SQLite
// stops reading.
Result<Unit> prepare_next(sqlite3* db, std::string_view query, std::size_t& at, const shell::Json& values,
                          sqlite3_stmt*& stmt) {
  static const shell::Json none = shell::Json::array();
  const char* begin = query.data() + at;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, begin, static_cast<int>(query.size() - at), &stmt, &tail) != SQLITE_OK)
    return fail(sqlite_error(db, text::prepare_failed));
  at = tail && stmt ? static_cast<std::size_t>(tail - query.data()) : query.size();
  if (!stmt) return Unit{};
  // VACUUM rebuilds the file through a copy attached beside it, which the confinement
  // refuses with a message about attaching that the page never asked for.
  if (first_keyword(sqlite3_sql(stmt)) == "VACUUM") return fail(std::string(text::vacuum_refused));
  return bind_all(stmt, values.is_array() ? values : none);
}

// Prepares the statements of `query` one after another, binds each, and hands each
// to `run`. Text after the last statement (spaces, comments) is ignored.
template <class Run>
Result<Unit> for_each_statement(sqlite3* db, std::string_view query, const shell::Json& values, Run run) {
  auto checked = check_text(query);
  if (!checked) return checked;
  std::size_t at = 0;
  while (at < query.size()) {
    Statement s;
    auto prepared = prepare_next(db, query, at, values, s.stmt);
    if (!prepared) return prepared;
    if (!s.stmt) continue;
    auto ran = run(s.stmt);
    if (!ran) return ran;
  }
  return Unit{};
}

Result<Unit> step_error(sqlite3_stmt* stmt) {
  return fail(sqlite_error(sqlite3_db_handle(stmt), text::run_failed));
}

// Checked when a statement is prepared. fts3_tokenizer hands out and takes raw
// pointers into the library; its switch (SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER) lets a
// bound argument through, and the page binds its own values. Of the settings, two reach
// past the connection: temp_store_directory is the whole process's (and not safe to
// change while other connections run), and trusted_schema would undo the confinement
// below for every later statement on this pooled connection. Reading either is harmless.
int authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
  if (action == SQLITE_FUNCTION && second && sqlite3_stricmp(second, "fts3_tokenizer") == 0) return SQLITE_DENY;
  if (action == SQLITE_PRAGMA && first && second &&
      (sqlite3_stricmp(first, "temp_store_directory") == 0 || sqlite3_stricmp(first, "trusted_schema") == 0))
    return SQLITE_DENY;
  return SQLITE_OK;
}

// The page may run any SQL on its own database and nothing beyond it: no other file
// attached (ATTACH, and VACUUM INTO, which attaches its target), no extension loaded,
// no statement that deliberately corrupts the file, no function with side effects run
// from the schema, no pointer handed to or taken from the FTS3 tokenizer, no setting
// that reaches past the connection.
bool confine(sqlite3* db) {
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  for (auto [option, on] : {std::pair{SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0}, {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
                            {SQLITE_DBCONFIG_DEFENSIVE, 1}, {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}}) {
    int now = -1;
    if (sqlite3_db_config(db, option, on, &now) != SQLITE_OK || now != on) return false;
  }
  return sqlite3_set_authorizer(db, authorize, nullptr) == SQLITE_OK;
}

void append_blob(std::string& out, const unsigned char* bytes, int size) {
  out.push_back('[');
  for (int i = 0; i < size; ++i) {
    if (i) out.push_back(',');
    append_json_integer(out, bytes[i]);
  }
  out.push_back(']');
}

}  // namespace

std::string sqlite_error(sqlite3* db, std::string_view what) {
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : text::no_connection.data());
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file,
                                                     std::chrono::milliseconds busy_timeout) {
  auto opened = open_as_found(file, busy_timeout);
  if (!opened) return opened;
  auto switched = (*opened)->switch_to_wal();
  if (!switched) return fail(switched.error());
  return opened;
}

Result<std::unique_ptr<Connection>> Connection::open_as_found(const std::filesystem::path& file,
                                                              std::chrono::milliseconds busy_timeout) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<Connection> connection(new Connection(db, file, busy_timeout));
  const std::string what = std::string(text::open_failed) + file.string();
  if (rc != SQLITE_OK) return fail(sqlite_error(db, what));
  sqlite3_extended_result_codes(db, 1);
  if (!confine(db)) return fail(what + std::string(text::limits_not_set));
  sqlite3_busy_timeout(db, static_cast<int>(busy_timeout.count()));
  // Reading the header: a file that is not a database fails here with SQLite's "file is
  // not a database".
  if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail(sqlite_error(db, what));
  return connection;
}

Result<Unit> Connection::switch_to_wal() {
  // Turning a new file to WAL needs it to itself for a moment, and SQLite answers
  // "database is locked" at once instead of waiting when another process is setting up
  // the same new file: wait here.
  const std::string what = std::string(text::open_failed) + file_.string();
  auto give_up = std::chrono::steady_clock::now() + busy_timeout_;
  for (;;) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message);
    std::string why = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    if (rc == SQLITE_OK) return Unit{};
    bool busy = (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
    if (!busy || std::chrono::steady_clock::now() > give_up) return fail(what + ": " + why);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Connection::stop_when(const std::atomic<bool>& stop) {
  // SQLite forgets an sqlite3_interrupt given while no statement runs, so a statement
  // starting just after it would run on: the flag is asked instead, every so many steps.
  constexpr int steps = 1000;
  sqlite3_progress_handler(
      db_, steps, [](void* flag) -> int { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
      const_cast<std::atomic<bool>*>(&stop));
}

Connection::~Connection() { sqlite3_close_v2(db_); }

Result<ExecuteResult> execute(Connection& connection, std::string_view query, const shell::Json& values) {
  sqlite3* db = connection.handle();
  ExecuteResult result;
  auto ran = for_each_statement(db, query, values, [&](sqlite3_stmt* stmt) -> Result<Unit> {
    sqlite3_int64 before = sqlite3_total_changes64(db);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return step_error(stmt);
    // sqlite3_changes keeps the previous statement's count across statements that
    // change nothing (CREATE, SELECT); count it only when this one changed rows.
    if (sqlite3_total_changes64(db) != before) result.rows_affected += sqlite3_changes64(db);
    return Unit{};
  });
  if (!ran) return fail(ran.error());
  result.last_insert_id = sqlite3_last_insert_rowid(db);
  return result;
}

RowWriter::RowWriter(Connection& connection, std::string query, shell::Json values)
    : db_(connection.handle()), query_(std::move(query)), values_(std::move(values)) {}

RowWriter::~RowWriter() { sqlite3_finalize(stmt_); }

Result<Unit> RowWriter::start_next_statement() {
  auto prepared = prepare_next(db_, query_, at_, values_, stmt_);
  if (!prepared || !stmt_) return prepared;
  int columns = sqlite3_column_count(stmt_);
  keys_.assign(static_cast<std::size_t>(columns), std::string());
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(stmt_, c);
    json::append_string(keys_[c], name ? name : "");
    keys_[c].push_back(':');
  }
  return Unit{};
}

Result<bool> RowWriter::write(std::string& out, std::size_t piece) {
  if (done_) return false;
  const std::size_t began = out.size();
  const std::size_t goal = out.size() + std::min(piece, out.max_size() - out.size());
  // Ends the rows for good: after an error nothing more is written.
  auto finish = [this]() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    done_ = true;
  };
  if (!started_) {
    auto checked = check_text(query_);
    if (!checked) {
      finish();
      return fail(checked.error());
    }
    out.push_back('[');
  }
  started_ = true;
  for (;;) {
    if (!stmt_) {
      if (at_ >= query_.size()) {
        finish();
        out.push_back(']');
        return false;
      }
      auto started = start_next_statement();
      if (!started) {
        finish();
        return fail(started.error());
      }
      continue;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      continue;
    }
    if (rc != SQLITE_ROW) {
      auto error = step_error(stmt_);
      finish();
      return fail(error.error());
    }
    const int columns = static_cast<int>(keys_.size());
    // Room for the whole row before writing it (a character can take six bytes as an
    // escape), so that the text grows in a few steps chosen by reserve_text; and the
    // least the row takes (a byte of text at least one, of a blob two), so that a row
    // that cannot fit within the answer's limit is refused before any room is taken.
    std::size_t bound = 4, least = 2;
    for (int c = 0; c < columns; ++c) {
      int type = sqlite3_column_type(stmt_, c);
      std::size_t bytes =
          type == SQLITE_TEXT || type == SQLITE_BLOB ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)) : 0;
      bound += keys_[c].size() + 32 + 6 * bytes;
      least += keys_[c].size() + 1 + (type == SQLITE_BLOB ? 2 * bytes : bytes);
    }
    const std::size_t row_start = out.size();
    const std::size_t written = written_ + (row_start - began);
    auto too_large = [&]() -> Result<bool> {
      finish();
      out.resize(row_start);
      return fail(shell::answer_too_large());
    };
    if (least > shell::MAX_ANSWER - std::min(written, shell::MAX_ANSWER)) return too_large();
    if (out.capacity() - out.size() < bound) reserve_text(out, std::max(2 * out.capacity(), out.size() + bound));
    if (!first_row_) out.push_back(',');
    first_row_ = false;
    out.push_back('{');
    for (int c = 0; c < columns; ++c) {
      if (c) out.push_back(',');
      out.append(keys_[c]);
      switch (sqlite3_column_type(stmt_, c)) {
        case SQLITE_INTEGER:
          append_json_integer(out, sqlite3_column_int64(stmt_, c));
          break;
        case SQLITE_FLOAT:
          append_json_real(out, sqlite3_column_double(stmt_, c));
          break;
        case SQLITE_TEXT: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
          json::append_string(out, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))));
          break;
        }
        case SQLITE_BLOB: {
          const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, c));
          append_blob(out, bytes, sqlite3_column_bytes(stmt_, c));
          break;
        }
        default:
          out.append("null");
      }
    }
    out.push_back('}');
    if (written + (out.size() - row_start) > shell::MAX_ANSWER) return too_large();
    if (out.size() >= goal) {
      written_ += out.size() - began;
      return true;
    }
  }
}

}  // namespace qv::services::sql
