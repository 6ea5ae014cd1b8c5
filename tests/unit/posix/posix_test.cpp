// The shared POSIX helpers: the error text the page shows, whole reads, whole-file
// replacement that leaves only the target behind whether it succeeds or fails and keeps
// its mode, new files that never replace one, and the clean-up of a killed writer's
// temporary file next to a running one's.
#include "base/posix.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/read_file.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using qv::test::TempFolder;

// The names are sorted so that comparisons do not depend on the order in which the directory lists
// its entries.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using qv::test::read_file;

// The system's message for the code, followed by "(os error N)". The errno overload and the
// std::error_code overload give the same form.
TEST(OsErrorText, IsTheSystemMessageAndTheCode) {
  EXPECT_EQ(qv::posix::os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(qv::posix::os_error_text(std::error_code(EISDIR, std::system_category())), "Is a directory (os error 21)");
}

// replace_file returns an empty error_code on success, hence the EXPECT_FALSE. Its callback runs
// once while the replacement is under way, and at that moment the target must still read "old".
// Afterwards the folder holds only notes.json, so no temporary is left behind.
TEST(ReplaceFile, WritesTheWholeFileAndLeavesNothingElse) {
  TempFolder folder;
  const fs::path target = folder.write("notes.json", "old");
  int halfway = 0;
  EXPECT_FALSE(qv::posix::replace_file(target, "new content", [&] {
    ++halfway;
    EXPECT_EQ(read_file(target), "old");
  }));
  EXPECT_EQ(halfway, 1);
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"notes.json"});
}

class ReplaceFileMode : public testing::TestWithParam<fs::perms> {};

// A file the user made private (or read-only) keeps its mode once replaced.
TEST_P(ReplaceFileMode, IsKept) {
  TempFolder folder;
  const fs::path target = folder.write("settings.json", "old");
  // The mode is changed after the file is written. With 0444 the target is read-only, yet it is
  // still replaced and the read-only mode comes through unchanged.
  fs::permissions(target, GetParam());
  EXPECT_FALSE(qv::posix::replace_file(target, "new"));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), GetParam());
}

// The test names spell the mode in octal. For 0640 (decimal 416), the shifts by 6 and 3 and the
// plain mask give 6, 4 and 0, hence "mode_0640".
INSTANTIATE_TEST_SUITE_P(Modes, ReplaceFileMode,
                         testing::Values(fs::perms(0600), fs::perms(0640), fs::perms(0444), fs::perms(0664)),
                         [](const auto& info) { return "mode_0" + std::to_string(int(info.param) >> 6 & 7) +
                                                       std::to_string(int(info.param) >> 3 & 7) +
                                                       std::to_string(int(info.param) & 7); });

// Names "export.md", "export_2.md", ... in `folder`.
std::function<fs::path(int)> numbered(const fs::path& folder) {
  // n == 1 gives export.md and n == 2 gives export_2.md. The folder is captured by value, so the
  // namer does not depend on the argument it was made from.
  return [folder](int n) {
    return folder / (n == 1 ? std::string("export.md") : "export_" + std::to_string(n) + ".md");
  };
}

TEST(CreateNewFile, TakesTheFirstFreeNameAndReplacesNothing) {
  TempFolder folder;
  folder.write("export.md", "earlier");
  fs::path created;
  // create_new_file tries the names for 1 up to the limit and writes to the first free one,
  // reporting it in `created`. Since export.md is already taken, the first call lands on
  // export_2.md.
  EXPECT_FALSE(qv::posix::create_new_file(numbered(folder.path()), 3, "second", created));
  EXPECT_EQ(created, folder.path() / "export_2.md");
  EXPECT_FALSE(qv::posix::create_new_file(numbered(folder.path()), 3, "third", created));
  EXPECT_EQ(created, folder.path() / "export_3.md");
  EXPECT_EQ(read_file(folder.path() / "export.md"), "earlier");
  EXPECT_EQ(read_file(folder.path() / "export_2.md"), "second");
  EXPECT_EQ(read_file(folder.path() / "export_3.md"), "third");
  // Every name taken: refused, and nothing is left behind.
  EXPECT_EQ(qv::posix::create_new_file(numbered(folder.path()), 3, "fourth", created), std::errc::file_exists);
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"export.md", "export_2.md", "export_3.md"}));
}

TEST(CreateNewFile, WritersAtTheSameMomentEachGetAFileOfTheirOwn) {
  TempFolder folder;
  constexpr int writers = 8;
  std::vector<std::thread> threads;
  // Eight writers share a limit of eight. If two of them claimed the same name, one call would
  // fail or the set below would hold fewer than eight contents.
  for (int i = 0; i < writers; ++i)
    threads.emplace_back([&, i] {
      fs::path created;
      const std::string bytes = "writer " + std::to_string(i);
      EXPECT_FALSE(qv::posix::create_new_file(numbered(folder.path()), writers, bytes, created));
    });
  for (auto& thread : threads) thread.join();
  std::set<std::string> contents;
  for (const std::string& name : names_in(folder.path())) contents.insert(read_file(folder.path() / name));
  // Eight distinct contents in eight files show that no writer's file replaced another's.
  EXPECT_EQ(contents.size(), std::size_t(writers));
  EXPECT_EQ(names_in(folder.path()).size(), std::size_t(writers));
}

TEST(CreateNewFile, AFailedWriteLeavesNothing) {
  TempFolder folder;
  fs::path created;
  // The parent folder "missing" does not exist, so the first attempt fails with ENOENT and the
  // test folder stays empty.
  EXPECT_EQ(qv::posix::create_new_file(numbered(folder.path() / "missing"), 2, "bytes", created).value(), ENOENT);
  EXPECT_TRUE(names_in(folder.path()).empty());
}

struct Refusal {
  const char* name;
  int error;
};

class ReplaceFileFailure : public testing::TestWithParam<Refusal> {};

TEST_P(ReplaceFileFailure, GivesTheSystemErrorAndLeavesNoTemporary) {
  TempFolder folder;
  fs::path target = folder.path() / "missing" / "file";
  // A missing parent folder gives ENOENT. A directory standing at the target's path gives EISDIR,
  // and then that directory must be the only entry left.
  if (GetParam().error == EISDIR) {
    target = folder.path() / "a folder";
    fs::create_directory(target);
  }
  EXPECT_EQ(qv::posix::replace_file(target, "bytes").value(), GetParam().error);
  const std::vector<std::string> expected =
      GetParam().error == EISDIR ? std::vector<std::string>{"a folder"} : std::vector<std::string>{};
  EXPECT_EQ(names_in(folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileFailure,
                         testing::Values(Refusal{"folder_missing", ENOENT}, Refusal{"folder_in_the_way", EISDIR}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WholeRead {
  const char* name;
  std::size_t size;  // of the file written, filled with a repeating pattern
};

class ReadFile : public testing::TestWithParam<WholeRead> {};

// Empty, inside one read, and across reads with a part-filled last one.
TEST_P(ReadFile, AppendsTheWholeContent) {
  TempFolder folder;
  std::string content(GetParam().size, '\0');
  // The bytes repeat every 23, so a chunk that is read twice, dropped or appended out of order
  // changes the text.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 23);
  const fs::path file = folder.write("store.json", content);
  // The "before:" prefix checks that read_file appends to `out` rather than replacing it.
  std::string out = "before:";
  EXPECT_FALSE(qv::posix::read_file(file, out));
  EXPECT_EQ(out, "before:" + content);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFile,
                         testing::Values(WholeRead{"empty", 0}, WholeRead{"small", 100},
                                         WholeRead{"several_reads", 2 * 65536 + 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadFileFailure, GivesTheSystemError) {
  TempFolder folder;
  std::string out;
  EXPECT_EQ(qv::posix::read_file(folder.path() / "missing.json", out), std::errc::no_such_file_or_directory);
  // Reading a folder is refused with EISDIR rather than giving an empty result.
  EXPECT_EQ(qv::posix::read_file(folder.path(), out).value(), EISDIR);
}

TEST(RemoveStaleTemporaries, RemovesOnlyThoseOfEndedProcesses) {
  TempFolder folder;
  // The child exits at once and waitpid reaps it, so its pid names a process that has ended, while
  // getpid() names one that is still running.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const fs::path target = folder.write("settings.json", "{}");
  // Temporaries are named "<target file name>.tmp-<pid>-<n>". Only the ended process's temporary
  // beside settings.json may go; the running one's and the one beside another target must stay.
  folder.write("settings.json.tmp-" + std::to_string(ended) + "-0", "killed");
  folder.write("settings.json.tmp-" + std::to_string(getpid()) + "-0", "running");
  folder.write("other.json.tmp-" + std::to_string(ended) + "-0", "not beside the target");
  qv::posix::remove_stale_temporaries(target);
  EXPECT_EQ(names_in(folder.path()),
            (std::vector<std::string>{"other.json.tmp-" + std::to_string(ended) + "-0", "settings.json",
                                      "settings.json.tmp-" + std::to_string(getpid()) + "-0"}));
}

}  // namespace
