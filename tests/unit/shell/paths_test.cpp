// The home folder: $HOME when it is set and not empty, else the password database's
// entry. (The export's test covers a user the password database does not know.)
#include "platform/shell/paths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.hpp"

namespace {

namespace fs = std::filesystem;

using Env = qv::test::ScopedEnv;

std::optional<std::string> password_home() {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || *entry->pw_dir == '\0') return std::nullopt;
  return std::string(entry->pw_dir);
}

TEST(HomeFolder, HomeVariableFirstThenPasswordDatabase) {
  {
    Env home("HOME", "/some/where");
    const auto folder = qv::shell::home_dir();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder.value(), fs::path("/some/where"));
  }
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value ? "empty" : "unset");
    Env home("HOME", value);
    const auto folder = qv::shell::home_dir();
    const auto want = password_home();
    ASSERT_EQ(static_cast<bool>(folder), want.has_value());
    if (want) {
      EXPECT_EQ(folder->string(), *want);
    } else {
      EXPECT_EQ(folder.error(), "Cannot find home directory");
    }
  }
}

}  // namespace
