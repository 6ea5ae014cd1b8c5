// The SQL service's construction with its internal knobs, for the tests and the crash
// helper; the program uses make_sql_service from services.hpp.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/services/sql/database.hpp"
#include "platform/services/sql/migration.hpp"
#include "platform/services/sql/migrator.hpp"
#include "platform/shell/service.hpp"

namespace qv::services::sql {

struct SqlServiceOptions {
  std::chrono::milliseconds busy_timeout = default_busy_timeout;
  MigrationHook before_commit;  // the crash tests' seam
};

std::unique_ptr<shell::Service> make_sql_service(std::map<std::string, std::vector<Migration>> migrations_by_url,
                                                 SqlServiceOptions options);

// The file name a database URL "sqlite:NAME" names, or the refusal.
Result<std::string> database_file_name(std::string_view url);

}  // namespace qv::services::sql
