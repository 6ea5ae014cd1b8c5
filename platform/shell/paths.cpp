// Per-user folders from the environment, as a desktop session defines them.
#include "platform/shell/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace qv::shell {

Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // The size hint is only a hint: an entry with long fields needs a larger buffer.
    if (rc == ERANGE && buffer.size() < (std::size_t(1) << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir) return fail("Cannot find home directory");
    return std::filesystem::path(found->pw_dir);
  }
}

Result<ShellPaths> default_paths(std::string_view identifier) {
  auto home = home_dir();
  if (!home) return fail(home.error());
  std::filesystem::path data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    data = xdg;
  } else {
    data = *home / ".local" / "share";
  }
  return ShellPaths{data / std::string(identifier), *home};
}

}  // namespace qv::shell
