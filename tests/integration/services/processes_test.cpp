// Several instances of the program on one database or key-value file, and instances
// killed in the middle of their work: migrations recorded once, no row lost, never a
// half-migrated schema, never a torn file.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "app/migrations.hpp"
#include "platform/services/sql/migrator.hpp"
#include "tests/integration/services/process.hpp"
#include "tests/support/read_file.hpp"
#include "tests/unit/services/harness.hpp"
#include "tests/unit/services/sqlite_file.hpp"

namespace qv::services {
namespace {

using shell::Json;
using testing::Process;
using testing::SqliteFile;

// Path to the helper program, taken from a build-time definition.
const std::string helper = QV_SERVICES_HELPER;
const std::string bookkeeping = std::string(sql::MIGRATIONS_TABLE);

// Versions whose bookkeeping rows say success, in ascending order; empty when the bookkeeping
// table does not exist yet, as after a run killed before its first commit.
std::vector<std::int64_t> recorded(const std::filesystem::path& file) {
  std::vector<std::int64_t> out;
  SqliteFile db(file);
  if (db.scalar("SELECT count(*) FROM sqlite_master WHERE name = '" + bookkeeping + "'") == 0) return out;
  for (auto& row : db.rows("SELECT version FROM " + bookkeeping + " WHERE success ORDER BY version"))
    out.push_back(row[0].get<std::int64_t>());
  return out;
}

std::vector<std::string> columns(const std::filesystem::path& file, const std::string& table) {
  std::vector<std::string> names;
  SqliteFile db(file);
  // Column 1 of each table_info row is the column name; a missing table yields no rows, so an
  // empty list means the table is absent.
  for (auto& row : db.rows("PRAGMA table_info(" + table + ")")) names.push_back(row[1].get<std::string>());
  return names;
}

TEST(Processes, TwoStartingOnANewDatabaseAtOnceBothSucceedAndMigrateOnce) {
  // Five rounds give the two helpers more chances to race; --wait holds each one until "go", so
  // both open the new database together.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    test::TempFolder dir;
    Process a({helper, "migrate", dir.path(), "--wait"});
    Process b({helper, "migrate", dir.path(), "--wait"});
    a.write_line("go");
    b.write_line("go");
    EXPECT_EQ(a.read_line(), "ok");
    EXPECT_EQ(b.read_line(), "ok");
    auto db = dir.path() / "quorvanel.db";
    EXPECT_EQ(recorded(db), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Exactly four bookkeeping rows, so no migration was recorded twice.
    EXPECT_EQ(SqliteFile(db).scalar("SELECT count(*) FROM " + bookkeeping), 4);
    EXPECT_EQ(columns(db, "notes").size(), 11u);
  }
}

class KilledMidMigration : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(KilledMidMigration, IsAppliedAgainOnTheNextStartAndNeverHalfDone) {
  const std::int64_t version = GetParam();
  test::TempFolder dir;
  auto db = dir.path() / "quorvanel.db";
  {
    // The helper stops inside the before-commit hook of `version` and reports "paused N", so the
    // kill lands before that migration commits.
    Process p({helper, "migrate", dir.path(), "--pause-at", std::to_string(version)});
    ASSERT_EQ(p.read_line(), "paused " + std::to_string(version));
    p.kill();
    EXPECT_TRUE(WIFSIGNALED(p.wait()));
  }
  // What the killed run did not commit is not there at all.
  std::vector<std::int64_t> before;
  // For version 3 this gives {1, 2}: only the migrations before the killed one are recorded.
  for (std::int64_t v = 1; v < version; ++v) before.push_back(v);
  EXPECT_EQ(recorded(db), before);
  auto notes = columns(db, "notes");
  // Worked from the expectations: killed at 1, notes is absent (0 columns); at 2 or 3 it has 10;
  // at 4 it has 11, so version 4 is the one that adds the eleventh column.
  EXPECT_EQ(notes.size(), version == 1 ? 0u : version <= 3 ? 10u : 11u);
  // Sessions exists only when version 2 has committed, which means the kill came at 3 or 4.
  EXPECT_EQ(columns(db, "sessions").empty(), version <= 2);
  EXPECT_TRUE(columns(db, "todos").empty());

  // A run without a pause point applies whatever the killed run left undone.
  Process again({helper, "migrate", dir.path()});
  EXPECT_EQ(again.read_line(), "ok");
  EXPECT_EQ(recorded(db), (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(columns(db, "notes").back(), "image");
  EXPECT_EQ(columns(db, "todos").size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Versions, KilledMidMigration, ::testing::Values(1, 2, 3, 4));

TEST(Processes, TwoInsertingAtOnceLoseNoRow) {
  test::TempFolder dir;
  {
    Process first({helper, "migrate", dir.path()});
    ASSERT_EQ(first.read_line(), "ok");
  }
  constexpr int rows = 300;
  Process a({helper, "insert", dir.path(), std::to_string(rows), "a", "--wait"});
  Process b({helper, "insert", dir.path(), std::to_string(rows), "b", "--wait"});
  a.write_line("go");
  b.write_line("go");
  EXPECT_EQ(a.read_line(), "ok");
  EXPECT_EQ(b.read_line(), "ok");
  SqliteFile db(dir.path() / "quorvanel.db");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM todos"), 2 * rows);
  // Each a-tagged id appears once, so none of the 300 rows from helper a was lost or duplicated.
  EXPECT_EQ(db.scalar("SELECT count(DISTINCT id) FROM todos WHERE id LIKE 'a-%'"), rows);
}

using qv::test::read_file;

// The store file's write number, checking that the file is one whole write.
long whole_write(const std::filesystem::path& file) {
  Json content = Json::parse(read_file(file), nullptr, false);
  if (content.is_discarded() || !content.is_object() || !content.contains("value")) return -1;
  const Json& value = content["value"];
  long i = value["i"].get<long>();
  // Write i carries 20000 copies of one letter; for example, i = 27 gives 'b', since 27 % 26 = 1.
  // Any mismatch means a torn or mixed file, and the function returns -1.
  if (value["payload"] != std::string(20000, static_cast<char>('a' + i % 26))) return -1;
  return i;
}

bool any_moved_aside(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
  return false;
}

TEST(Processes, KilledHalfwayThroughAStoreWriteLeavesTheOldContent) {
  test::TempFolder dir;
  auto file = dir.path() / "settings.json";
  {
    // The write hook pauses on its second write, so the first save completes and the second stops
    // partway.
    Process p({helper, "store-write", dir.path(), "settings.json", "5", "--pause-at", "2"});
    ASSERT_EQ(p.read_line(), "saved 1");
    ASSERT_EQ(p.read_line(), "paused");
    p.kill();
    p.wait();
  }
  EXPECT_EQ(whole_write(file), 1);
  // The next start reads it as it is: nothing was damaged, nothing is moved aside.
  bool left_temporary = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left_temporary |= entry.path().filename() != "settings.json";
  EXPECT_TRUE(left_temporary);  // the killed write's half file
  Process again({helper, "store-write", dir.path(), "settings.json", "1"});
  EXPECT_EQ(again.read_line(), "saved 1");
  // Nothing was moved aside, and the half file of the killed writer is gone.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

TEST(Processes, KilledAtAnyMomentOfStoreWritesTheFileIsOneWholeWrite) {
  test::TempFolder dir;
  auto file = dir.path() / "settings.json";
  // A fixed seed makes the kill moments the same on every run.
  std::mt19937 random(12345);
  long last_seen = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    Process p({helper, "store-write", dir.path(), "settings.json", "1000000"});
    // Waits for between one and five confirmed saves, then kills after up to 20 ms while later
    // saves may be under way.
    long saves = 1 + static_cast<long>(random() % 5);
    for (long i = 1; i <= saves; ++i) ASSERT_EQ(p.read_line(), "saved " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    p.kill();
    p.wait();
    long now = whole_write(file);
    // Each "saved i" is printed only after its save returns, so the file holds at least write
    // `saves`; a torn file gives -1 and fails.
    EXPECT_GE(now, saves);  // the old or a newer whole write, never a mix
    last_seen = now;
  }
  // The last round's file must still be a whole write.
  EXPECT_GT(last_seen, 0);
  EXPECT_FALSE(any_moved_aside(dir.path()));
}

}  // namespace
}  // namespace qv::services
