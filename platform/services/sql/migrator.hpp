// The migration runner: applies the registered migrations a database has not recorded
// yet, in list order, and refuses a database whose record does not match the list.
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

// Applies the migrations of `list` that are not recorded, each in one transaction with
// its bookkeeping row. Refuses, naming the version, when a recorded row has success
// false, when a recorded version is not in the list, or when a recorded checksum
// differs from the registered text's; a failing text is rolled back and reported
// with its version and SQLite's message. Migrations applied before a failure stay.
Result<Unit> migrate(Connection& connection, const std::vector<Migration>& list, const MigrationHook& hook = {});

}  // namespace qv::services::sql
