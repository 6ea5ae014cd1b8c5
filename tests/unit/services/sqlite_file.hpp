// Reading and changing a database file with SQLite itself, behind the service's back:
// what the tests check the service's work against.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/shell/json.hpp"

namespace qv::services::testing {

class SqliteFile {
 public:
  // An existing file; with SQLITE_OPEN_CREATE in `flags` also a new one.
  explicit SqliteFile(const std::filesystem::path& file, int flags = SQLITE_OPEN_READWRITE) {
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + file.string());
    sqlite3_busy_timeout(db_, 10000);
  }
  ~SqliteFile() { sqlite3_close_v2(db_); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message ? message : "?";
      sqlite3_free(message);
      throw std::runtime_error(sql + ": " + why);
    }
  }

  // Every row, each value as JSON: integers and reals as numbers, text as strings,
  // NULL as null, a BLOB as a string of its bytes.
  std::vector<std::vector<shell::Json>> rows(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    std::vector<std::vector<shell::Json>> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<shell::Json> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            row.emplace_back(sqlite3_column_int64(stmt, c));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(stmt, c));
            break;
          case SQLITE_NULL:
            row.emplace_back(nullptr);
            break;
          default: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            row.emplace_back(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
          }
        }
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return out;
  }

  shell::Json scalar(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() || r[0].empty() ? shell::Json() : r[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace qv::services::testing
