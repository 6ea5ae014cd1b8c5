// The four migration texts, rebuilt from the layout rules of the schema and compared
// byte for byte: any drift would lock users out of their existing database. And the
// program as assembled applies them to the database the web UI opens.
#include "app/migrations.hpp"

#include <gtest/gtest.h>

#include "app/assemble.hpp"
#include "config/app_context.hpp"
#include "platform/services/sql/migrator.hpp"
#include "tests/unit/services/harness.hpp"
#include "tests/unit/services/sqlite_file.hpp"

namespace qv::app {
namespace {

std::string create_table(const std::string& table, const std::vector<std::string>& columns) {
  std::string text = "CREATE TABLE IF NOT EXISTS " + table + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    text += "\n" + std::string(16, ' ') + columns[i];
    if (i + 1 < columns.size()) text += ",";
  }
  return text + "\n" + std::string(12, ' ') + ")";
}

// `bytes` is a separate count, checked against both the program's text and the rebuilt one, so an
// identical change to both still fails.
struct TextCase {
  std::int64_t version;
  std::string description;
  std::string text;
  std::size_t bytes;
};

const std::vector<TextCase>& expected() {
  // Built once and shared by both tests. Migration 3 is a single line: its 50 bytes are the ALTER
  // text exactly as written.
  static const std::vector<TextCase> cases = {
      {1, "create notes table",
       create_table("notes",
                    {"id TEXT PRIMARY KEY", "title TEXT NOT NULL", "content TEXT NOT NULL", "tags TEXT DEFAULT '[]'",
                     "entities TEXT DEFAULT '[]'", "connections TEXT DEFAULT '[]'", "summary TEXT DEFAULT ''",
                     "source TEXT DEFAULT 'text'", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}),
       460},
      {2, "create sessions table for focus mode",
       create_table("sessions", {"id TEXT PRIMARY KEY", "type TEXT NOT NULL", "duration INTEGER NOT NULL",
                                 "completed INTEGER DEFAULT 0", "started_at TEXT NOT NULL", "ended_at TEXT"}),
       284},
      {3, "add image column to notes", "ALTER TABLE notes ADD COLUMN image TEXT DEFAULT ''", 50},
      {4, "create todos table",
       create_table("todos", {"id TEXT PRIMARY KEY", "text TEXT NOT NULL", "done INTEGER DEFAULT 0",
                              "note_id TEXT DEFAULT ''", "created_at TEXT NOT NULL"}),
       243},
  };
  return cases;
}

TEST(Migrations, AreTheFourTextsInVersionOrder) {
  // Stops here when the counts differ, before the loop would index past the end of the shorter
  // list.
  ASSERT_EQ(MIGRATIONS.size(), expected().size());
  for (std::size_t i = 0; i < MIGRATIONS.size(); ++i) {
    const auto& m = MIGRATIONS[i];
    const auto& e = expected()[i];
    SCOPED_TRACE(::testing::Message() << "version " << e.version);
    EXPECT_EQ(m.version, e.version);
    EXPECT_EQ(m.description, e.description);
    EXPECT_EQ(m.kind, services::MigrationKind::up);
    EXPECT_EQ(std::string(m.sql), e.text);
    EXPECT_EQ(m.sql.size(), e.bytes);
    EXPECT_EQ(e.text.size(), e.bytes);
    // Each byte must be a newline or printable ASCII, so no tab, carriage return or non-ASCII byte
    // can slip into a text whose checksum is already recorded in users' databases.
    for (unsigned char c : m.sql) {
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c);
    }
    // A text holds no semicolon and does not end in a newline: it is one statement that ends at
    // its last character.
    EXPECT_EQ(m.sql.find(';'), std::string_view::npos);
    EXPECT_NE(m.sql.back(), '\n');
    // The checksum is a raw 48-byte digest, the size of SHA-384, not a hex string.
    EXPECT_EQ(services::sql::migration_checksum(m.sql).size(), 48u);
  }
}

TEST(Migrations, AreRegisteredForTheDatabaseTheUiOpens) {
  using qv::test::call;
  using shell::Json;
  test::TempFolder folder;
  test::FakeBackend backend;
  // The program's own builder, so this checks the registration the program makes rather than a
  // list set up by the test.
  shell::Builder builder = assemble();
  builder.paths(shell::ShellPaths{folder.path(), folder.path()});
  auto context = config::build_app_context(shell::EmbeddedAssets({}, {}));
  ASSERT_TRUE(context.ok());
  auto app = builder.build(std::move(context).value());
  ASSERT_TRUE(app.ok()) << app.error();
  (*app)->run(backend);

  // Both URLs load, but only quorvanel.db has migrations registered.
  for (const char* db : {"sqlite:quorvanel.db", "sqlite:other.db"}) {
    const auto loaded = call(**app, "plugin:sql|load", {{"db", db}});
    EXPECT_TRUE(loaded.ok) << loaded.payload;
  }
  services::testing::SqliteFile notebook(folder.path() / "quorvanel.db");
  std::vector<std::vector<Json>> recorded;
  // Each version is expected with its description and success recorded as 1.
  for (const auto& e : expected()) recorded.push_back({e.version, e.description, 1});
  const std::string record(services::sql::MIGRATIONS_TABLE);
  EXPECT_EQ(notebook.rows("SELECT version, description, success FROM " + record + " ORDER BY version"), recorded);
  // Apart from the bookkeeping table, exactly the three tables the migrations create.
  EXPECT_EQ(notebook.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name != '" + record + "' ORDER BY name"),
            (std::vector<std::vector<Json>>{{"notes"}, {"sessions"}, {"todos"}}));
  // Any other database of the folder opens as it is.
  services::testing::SqliteFile other(folder.path() / "other.db");
  // other.db is opened empty: no migration runs and no bookkeeping table is made.
  EXPECT_EQ(other.rows("SELECT name FROM sqlite_master"), std::vector<std::vector<Json>>{});
}

TEST(Migrations, ChecksumIsSha384) {
  // SHA-384 of "abc", the standard's own test vector.
  const std::string digest = services::sql::migration_checksum("abc");
  static const unsigned char expected_digest[] = {
      0xcb, 0x00, 0x75, 0x3f, 0x45, 0xa3, 0x5e, 0x8b, 0xb5, 0xa0, 0x3d, 0x69, 0x9a, 0xc6, 0x50, 0x07,
      0x27, 0x2c, 0x32, 0xab, 0x0e, 0xde, 0xd1, 0x63, 0x1a, 0x8b, 0x60, 0x5a, 0x43, 0xff, 0x5b, 0xed,
      0x80, 0x86, 0x07, 0x2b, 0xa1, 0xe7, 0xcc, 0x23, 0x58, 0xba, 0xec, 0xa1, 0x34, 0xc8, 0x25, 0xa7};
  // The digest is compared as raw bytes.
  EXPECT_EQ(digest, std::string(reinterpret_cast<const char*>(expected_digest), sizeof expected_digest));
}

}  // namespace
}  // namespace qv::app
