// The per-user folders the shell and its services use: the application folder (named
// after the application identifier) and the user's home folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace qv::shell {

struct ShellPaths {
  std::filesystem::path app_data_dir;  // $XDG_DATA_HOME/<identifier>, default ~/.local/share/<identifier>
  std::filesystem::path home_dir;
};

// $HOME when it is set and not empty, else the home folder of the password database's
// entry for the user; fails when neither gives one.
Result<std::filesystem::path> home_dir();

// The folders of a desktop session for this application identifier.
Result<ShellPaths> default_paths(std::string_view identifier);

}  // namespace qv::shell
