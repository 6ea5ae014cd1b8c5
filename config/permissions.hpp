// The command permission table: which host-service commands the program's own pages may
// call from the windows "main" and "capture". It follows from one grant list of
// permission identifiers, expanded through the permission definitions the services
// publish (only the ones the grants reach are written down here).
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "platform/shell/permission_table.hpp"

namespace qv::config {

// The window labels the grants name, as glob patterns.
inline constexpr std::string_view GRANTED_WINDOWS[] = {"main", "capture"};

// Expands the grant list into the table: one `CommandGrant` per command a granted
// permission allows (a command allowed n times has n entries), an empty denied map, no
// numbered scopes, the file-system service's empty scope and the own-commands flag off.
// Fails when a label is not a valid pattern or an identifier names no definition.
Result<shell::CommandPermissionTable> build_permission_table();

// Whether `pattern` is a well-formed glob: every "[" has its closing "]" and no "\"
// is left dangling at the end.
bool valid_glob(std::string_view pattern);

}  // namespace qv::config
