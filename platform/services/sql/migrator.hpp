// The migration runner: applies the registered migrations a database has not recorded
// yet, in list order, and refuses a database whose record does not match the list or
// whose schema the record does not explain.
// Safe against a second process migrating the same file at the same moment: every
// check and every migration runs under the database's write lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/services/sql/database.hpp"
#include "platform/services/sql/migration.hpp"

namespace qv::services::sql {

// The bookkeeping table: one row per applied migration.
inline constexpr std::string_view MIGRATIONS_TABLE = "_migrations";

// Called after a migration's text ran and its row was inserted, before the commit: a
// seam for the crash tests, which stop the process there.
using MigrationHook = std::function<void(std::int64_t version)>;

// The SHA-384 digest (48 bytes) of a migration's text.
std::string migration_checksum(std::string_view sql);

// Refuses, reading only, a database this program did not make or whose schema was
// changed behind its back: one that holds a table (or index, view, trigger) but no
// record of migrations, or whose schema objects and their columns are not exactly those
// its recorded migrations create (they are applied, to compare, to an empty database in
// memory). Refuses as well what migrate would refuse in the record. The bookkeeping
// table and SQLite's own objects are left out of the comparison.
Result<Unit> check_schema(Connection& connection, const std::vector<Migration>& list);

// Applies the migrations of `list` that are not recorded, each in one transaction with
// its bookkeeping row. Refuses, naming the version, when a recorded row has success
// false, when a recorded version is not in the list, or when a recorded checksum
// differs from the registered text's; a failing text is rolled back and reported
// with its version and SQLite's message. Migrations applied before a failure stay.
Result<Unit> migrate(Connection& connection, const std::vector<Migration>& list, const MigrationHook& hook = {});

}  // namespace qv::services::sql
