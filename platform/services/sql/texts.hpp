// The SQL service's own texts: every refusal and failure it answers with, byte for byte,
// in one place to check at a glance. A failure of SQLite itself is one of these followed
// by ": " and SQLite's message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::services::sql::text {

// The service's refusals of a call.
inline std::string not_loaded(std::string_view db) { return "database " + std::string(db) + " is not loaded"; }
inline std::string invalid_url(std::string_view url) {
  return "Invalid database URL \"" + std::string(url) +
         "\": expected \"sqlite:\" followed by a plain file name in the application folder";
}
inline constexpr std::string_view values_not_array = "expected an array";
inline constexpr std::string_view create_folder_failed = "Failed to create the application folder ";
inline constexpr std::string_view migrate_failed = "Failed to migrate ";

// A connection and its queries.
inline constexpr std::string_view open_failed = "Failed to open database ";
inline constexpr std::string_view limits_not_set = ": its limits could not be set";
inline constexpr std::string_view prepare_failed = "Failed to prepare the query";
inline constexpr std::string_view run_failed = "Failed to run the query";
// In place of SQLite's message when it could not even allocate the connection.
inline constexpr std::string_view no_connection = "out of memory";
inline std::string bind_failed(int index) { return "Failed to bind $" + std::to_string(index); }
inline std::string unsupported_parameter(std::string_view name) {
  return "Unsupported query parameter " + std::string(name) + ": use $1, $2, ... for the values";
}
inline std::string holds_nul(std::size_t at) { return "it holds a NUL character at byte " + std::to_string(at); }
inline constexpr std::string_view vacuum_refused =
    "VACUUM is not offered: it rebuilds the database through a copy attached beside it, and no other database may "
    "be attached to this one";
inline std::string too_few_values(std::size_t position, std::size_t given) {
  return "The query uses parameter $" + std::to_string(position) + " but " + std::to_string(given) +
         (given == 1 ? " value was" : " values were") + " given";
}

// Migrating: the steps, and what the record of applied migrations may hold against it.
inline constexpr std::string_view lock_failed = "Failed to lock the database for migrating";
inline constexpr std::string_view create_table_failed = "Failed to create the migrations table";
inline constexpr std::string_view read_record_failed = "Failed to read the applied migrations";
inline constexpr std::string_view finish_failed = "Failed to finish migrating";
inline std::string migration(std::int64_t version) { return "migration " + std::to_string(version); }
inline constexpr std::string_view not_recorded = " could not be recorded";
inline constexpr std::string_view migration_failed = " failed";
inline constexpr std::string_view not_committed = " could not be committed";
inline constexpr std::string_view partially_migrated =
    " is recorded as not applied successfully: the database was left partially migrated";
inline constexpr std::string_view unknown_migration = " is recorded in the database but is not known to this program";
inline constexpr std::string_view checksum_changed =
    " was changed after it was applied: its checksum differs from the recorded one";

// A database this program did not make, or changed behind its back, is refused before
// anything is written to it. `object` is a kind and a name: "table notes".
inline constexpr std::string_view read_schema_failed = "Failed to read the database's schema";
inline std::string not_made_here(std::string_view object) {
  return "the database holds " + std::string(object) +
         " but no record of migrations: it was not made by this program and is left as it is";
}
inline std::string unexplained_schema(std::string_view difference) {
  return "the database's schema is not the one its recorded migrations create (" + std::string(difference) +
         "): it was changed by another program and is left as it is";
}
inline std::string extra_object(std::string_view object) { return std::string(object) + " is not theirs"; }
inline std::string missing_object(std::string_view object) { return std::string(object) + " is missing"; }
inline std::string extra_column(std::string_view table, std::string_view column) {
  return "column " + std::string(table) + "." + std::string(column) + " is not theirs";
}
inline std::string missing_column(std::string_view table, std::string_view column) {
  return "column " + std::string(table) + "." + std::string(column) + " is missing";
}
inline std::string changed_column(std::string_view table, std::string_view column) {
  return "column " + std::string(table) + "." + std::string(column) + " is defined otherwise";
}

}  // namespace qv::services::sql::text
