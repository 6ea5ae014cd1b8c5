// The one rule for the files the page may name (a database, a key-value file): a plain
// file name inside the application folder, never a path.
#pragma once

#include <string_view>

namespace qv::services {

// True for a non-empty name that is not "." or "..", has no "/" or "\" and no NUL or
// other control character, so that it cannot leave the folder it is joined to.
bool is_plain_file_name(std::string_view name);

}  // namespace qv::services
