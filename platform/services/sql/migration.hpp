// A schema migration as the SQL service receives it at registration: a version, a
// description kept in the bookkeeping table, and the SQL text, which is fixed byte for
// byte once released (its SHA-384 digest is recorded and checked on every open).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::services {

// Only forward migrations exist; there is no way back.
enum class MigrationKind { up };

struct Migration {
  std::int64_t version = 0;
  std::string description;
  MigrationKind kind = MigrationKind::up;
  std::string_view sql;  // static text, compiled into the program
};

}  // namespace qv::services
