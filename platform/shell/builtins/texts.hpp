// The built-in services' own texts: what the path service answers when a path or a
// folder has no answer, in one place to check at a glance.
#pragma once

#include <string_view>

namespace qv::shell {

inline constexpr std::string_view NO_PARENT = "The path has no parent folder";
inline constexpr std::string_view NO_EXTENSION = "The path has no extension";
inline constexpr std::string_view NO_FILE_NAME = "The path has no file name";
inline constexpr std::string_view NO_FOLDER = "This folder is not known on this system";

}  // namespace qv::shell
