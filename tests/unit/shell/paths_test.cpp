// The home folder: $HOME when it is set and not empty, else the password database's
// entry, else none.
#include "platform/shell/paths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.hpp"

namespace {

namespace fs = std::filesystem;

using Env = qv::test::ScopedEnv;

// The expected answer from the password database, with an empty folder treated as none, just as an
// empty $HOME is.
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
  // A null value stands for an unset variable; both the unset and the empty case must fall back to
  // the password database.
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

// In a child process that runs as a user the password database does not know, with
// no $HOME: there is no home folder.
TEST(HomeFolder, NeitherGivesCannotFindHomeDirectory) {
  // A very high uid is used in the hope that it is unknown; the test skips when it is known or
  // when the process cannot change its uid.
  constexpr uid_t stranger = 2'000'000'001;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
  if (getpwuid(stranger) != nullptr) GTEST_SKIP() << "uid is known here";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // Only the child drops $HOME and changes its uid, so the test process keeps its own; the result
  // goes back through the pipe.
  if (child == 0) {
    close(fds[0]);
    unsetenv("HOME");
    std::string out;
    if (setuid(stranger) == 0) {
      auto home = qv::shell::home_dir();
      out = home ? "found " + home->string() : home.error();
    } else {
      out = "setuid failed";
    }
    (void)!write(fds[1], out.data(), out.size());
    // _exit ends the child without running the test framework's exit handlers or destructors a
    // second time.
    _exit(0);
  }
  // The parent closes its write end so that read sees end-of-file once the child exits; otherwise
  // the loop would block forever.
  close(fds[1]);
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(got, "Cannot find home directory");
}

}  // namespace
