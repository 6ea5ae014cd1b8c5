// The SQL service against real database files: the schema and its migrations in every
// state a database can be found in, parameter binding, the rows' JSON, and the
// refusals. The file is checked with SQLite itself.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/migrations.hpp"
#include "platform/services/services.hpp"
#include "platform/services/sql/migrator.hpp"
#include "tests/support/read_file.hpp"
#include "tests/unit/services/harness.hpp"
#include "tests/unit/services/sqlite_file.hpp"

namespace qv::services {
namespace {

using shell::Json;
using qv::test::call;
using testing::SqliteFile;
using qv::test::value_of;

// The URL the program's migrations are registered for; it names quorvanel.db in the application
// folder.
const std::string db_url = "sqlite:quorvanel.db";
// The table in which the migrator records each applied migration.
const std::string bookkeeping = std::string(sql::MIGRATIONS_TABLE);

class SqlService : public ::testing::Test {
 protected:
  // A new run of the program: a fresh application with `list` registered for the URL.
  shell::Application& start(std::vector<Migration> list = app::MIGRATIONS) {
    // The earlier run is ended before the new application is built.
    app_.reset();
    std::vector<std::pair<std::string, std::unique_ptr<shell::Service>>> services;
    // Only the sql service is registered, with `list` as the migrations for db_url.
    services.emplace_back("sql", make_sql_service({{db_url, std::move(list)}}));
    app_ = testing::make_app(dir_.path(), std::move(services), backend_);
    return *app_;
  }

  // Loading opens the database and applies what is missing of the list; on success the payload is
  // the URL itself.
  shell::Answer load(const std::string& url = db_url) { return call(*app_, "plugin:sql|load", {{"db", url}}); }

  shell::Answer execute(const std::string& query, Json values = Json::array()) {
    return call(*app_, "plugin:sql|execute", {{"db", db_url}, {"query", query}, {"values", values}});
  }

  Json select(const std::string& query, Json values = Json::array()) {
    return value_of(call(*app_, "plugin:sql|select", {{"db", db_url}, {"query", query}, {"values", values}}));
  }

  std::filesystem::path file() const { return dir_.path() / "quorvanel.db"; }

  // The versions recorded in the bookkeeping table, in order; none without the table.
  std::vector<std::int64_t> recorded() {
    SqliteFile db(file());
    std::vector<std::int64_t> out;
    if (db.scalar("SELECT count(*) FROM sqlite_master WHERE name = '" + bookkeeping + "'") == 0) return out;
    for (auto& row : db.rows("SELECT version FROM " + bookkeeping + " ORDER BY version"))
      out.push_back(row[0].get<std::int64_t>());
    return out;
  }

  // Every file in the folder with its bytes.
  std::map<std::string, std::string> folder_bytes() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      out[entry.path().filename().string()] = test::read_file(entry.path());
    return out;
  }

  test::TempFolder dir_;
  test::FakeBackend backend_;
  std::unique_ptr<shell::Application> app_;
};

std::vector<std::string> column_names(SqliteFile& db, const std::string& table) {
  std::vector<std::string> names;
  for (auto& row : db.rows("PRAGMA table_info(" + table + ")")) names.push_back(row[1].get<std::string>());
  return names;
}

TEST_F(SqlService, FreshStartCreatesTheSchemaAndRecordsFourMigrations) {
  start();
  // Nothing is created until the first load.
  ASSERT_FALSE(std::filesystem::exists(file()));
  auto answer = load();
  ASSERT_TRUE(answer.ok) << answer.payload;
  EXPECT_EQ(Json::parse(answer.payload), db_url);

  SqliteFile db(file());
  EXPECT_EQ(column_names(db, "notes"),
            (std::vector<std::string>{"id", "title", "content", "tags", "entities", "connections", "summary", "source",
                                      "created_at", "updated_at", "image"}));
  EXPECT_EQ(column_names(db, "sessions"),
            (std::vector<std::string>{"id", "type", "duration", "completed", "started_at", "ended_at"}));
  EXPECT_EQ(column_names(db, "todos"), (std::vector<std::string>{"id", "text", "done", "note_id", "created_at"}));
  EXPECT_EQ(column_names(db, bookkeeping), (std::vector<std::string>{"version", "description", "installed_on",
                                                                     "success", "checksum", "execution_time"}));
  auto tables = db.rows(
      "SELECT name FROM sqlite_master WHERE type IN ('table','index','trigger','view') "
      "AND name NOT LIKE 'sqlite_%' ORDER BY name");
  // Exactly four schema objects: the three tables and the bookkeeping table.
  EXPECT_EQ(tables.size(), 4u);  // the three tables and the bookkeeping, no indexes, triggers or views

  auto rows = db.rows("SELECT version, description, success, checksum, execution_time, installed_on FROM " +
                      bookkeeping + " ORDER BY version");
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "version " << i + 1);
    EXPECT_EQ(rows[i][0], app::MIGRATIONS[i].version);
    EXPECT_EQ(rows[i][1], app::MIGRATIONS[i].description);
    EXPECT_EQ(rows[i][2], 1);
    // A 48-byte digest, equal to the checksum of the text that was applied.
    EXPECT_EQ(rows[i][3].get<std::string>().size(), 48u);
    EXPECT_EQ(rows[i][3].get<std::string>(), sql::migration_checksum(app::MIGRATIONS[i].sql));
    EXPECT_GE(rows[i][4].get<std::int64_t>(), 0);  // filled in after the commit
    EXPECT_FALSE(rows[i][5].get<std::string>().empty());
  }
}

// The states a database can be found in at start-up, each prepared by earlier runs
// and by changes behind the service's back.
struct StateCase {
  const char* name;
  std::function<void(SqlService&)> prepare;  // earlier runs
  std::function<void(SqliteFile&)> tamper;   // then a change to the file, or nothing
  std::vector<Migration> list;               // what this run registers
  const char* refusal;                       // a text the error holds, or null for success
  std::vector<std::int64_t> recorded_after;
};

class SqlStates : public SqlService, public ::testing::WithParamInterface<StateCase> {
 public:
  // A complete earlier run: a start with `list` followed by a load that must succeed.
  void run_earlier(std::vector<Migration> list) {
    start(std::move(list));
    auto answer = load();
    ASSERT_TRUE(answer.ok) << answer.payload;
  }
  // The database file as another program left it.
  void write_file(std::string_view bytes) { dir_.write("quorvanel.db", bytes); }
  // Writes the file with SQLite directly, as a database that some other program left behind.
  void make_foreign(const std::string& sql) { SqliteFile(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).exec(sql); }
};

// The first n migrations, as a program that shipped fewer of them would register.
std::vector<Migration> first(std::size_t n) { return {app::MIGRATIONS.begin(), app::MIGRATIONS.begin() + n}; }

// The same versions with one text replaced, so that version's checksum differs from whatever an
// earlier run recorded.
std::vector<Migration> with_changed_text(std::int64_t version, std::string_view text) {
  auto list = app::MIGRATIONS;
  for (auto& m : list)
    if (m.version == version) m.sql = text;
  return list;
}

// A single trailing space is enough to change version 2's checksum.
const std::string sessions_with_extra_space = std::string(app::CREATE_SESSIONS_SQL) + " ";

// One migration more than this program has, as a later program would register. A run with the four
// texts then finds a recorded version it does not know.
std::vector<Migration> with_fifth() {
  auto list = app::MIGRATIONS;
  list.push_back({5, "a later program's migration", MigrationKind::up, "CREATE TABLE later (x TEXT)"});
  return list;
}

TEST_P(SqlStates, OpenAppliesWhatIsMissingOrRefusesNamingTheVersion) {
  const auto& c = GetParam();
  if (c.prepare) c.prepare(*this);
  app_.reset();  // the earlier runs have ended
  if (c.tamper) {
    SqliteFile db(file());
    c.tamper(db);
  }
  // Taken after tampering and before this run's load, so a refusal must leave the file exactly as
  // it was found.
  const auto before = folder_bytes();
  start(c.list);
  auto answer = load();
  if (c.refusal) {
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.payload.find(c.refusal), std::string::npos) << answer.payload;
    EXPECT_TRUE(folder_bytes() == before) << "a refused database was changed";
  } else {
    EXPECT_TRUE(answer.ok) << answer.payload;
    // notes ending in the image column shows that migration 3 was applied now or earlier.
    EXPECT_EQ(column_names(*std::make_unique<SqliteFile>(file()), "notes").back(), "image");
  }
  // Every later load in the same run is answered alike.
  EXPECT_EQ(load(), answer);
  // For a refusal, the records the earlier runs left stay unchanged.
  EXPECT_EQ(recorded(), c.recorded_after);
}

// The schema of migrations 1 and 3, made by hand with no bookkeeping.
const std::string notes_with_image = std::string(app::CREATE_NOTES_SQL) + "; " + std::string(app::ADD_IMAGE_COLUMN_SQL);

// A recorded version is refused by its number when its checksum differs, its success is false, or
// this run does not know it. The same changed text on a new database succeeds, since nothing was
// recorded to compare. An empty file counts as new. A schema that differs from what the recorded
// versions create is refused naming the table or column, and a database with tables but no
// bookkeeping is refused outright.
INSTANTIATE_TEST_SUITE_P(
    States, SqlStates,
    ::testing::Values(StateCase{"absent", nullptr, nullptr, app::MIGRATIONS, nullptr, {1, 2, 3, 4}},
                      StateCase{"current",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(app::MIGRATIONS); },
                                nullptr,
                                app::MIGRATIONS,
                                nullptr,
                                {1, 2, 3, 4}},
                      StateCase{"older",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(first(2)); },
                                nullptr,
                                app::MIGRATIONS,
                                nullptr,
                                {1, 2, 3, 4}},
                      StateCase{"modified",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(app::MIGRATIONS); },
                                nullptr,
                                with_changed_text(2, sessions_with_extra_space),
                                "migration 2",
                                {1, 2, 3, 4}},
                      StateCase{"modified_text_on_a_new_database",
                                nullptr,
                                nullptr,
                                with_changed_text(2, sessions_with_extra_space),
                                nullptr,
                                {1, 2, 3, 4}},
                      StateCase{"foreign",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(with_fifth()); },
                                nullptr,
                                app::MIGRATIONS,
                                "migration 5",
                                {1, 2, 3, 4, 5}},
                      StateCase{"interrupted",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(app::MIGRATIONS); },
                                [](SqliteFile& db) {
                                  // Version 3 now reads as a migration that did not complete.
                                  db.exec("UPDATE " + bookkeeping + " SET success = FALSE WHERE version = 3");
                                },
                                app::MIGRATIONS,
                                "migration 3",
                                {1, 2, 3, 4}},
                      StateCase{"image_column_without_its_record",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(app::MIGRATIONS); },
                                [](SqliteFile& db) { db.exec("DELETE FROM " + bookkeeping + " WHERE version = 3"); },
                                app::MIGRATIONS,
                                "is not the one its recorded migrations create (column notes.image is not theirs)",
                                {1, 2, 4}},
                      StateCase{"table_added_behind_its_back",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(app::MIGRATIONS); },
                                [](SqliteFile& db) { db.exec("CREATE TABLE mine (x)"); },
                                app::MIGRATIONS,
                                "(table mine is not theirs)",
                                {1, 2, 3, 4}},
                      StateCase{"column_dropped_behind_its_back",
                                [](SqlService& t) { static_cast<SqlStates&>(t).run_earlier(first(2)); },
                                [](SqliteFile& db) { db.exec("ALTER TABLE sessions DROP COLUMN ended_at"); },
                                app::MIGRATIONS,
                                "(column sessions.ended_at is missing)",
                                {1, 2}},
                      StateCase{"empty_file",
                                [](SqlService& t) { static_cast<SqlStates&>(t).write_file(""); },
                                nullptr,
                                app::MIGRATIONS,
                                nullptr,
                                {1, 2, 3, 4}},
                      StateCase{"another_programs_database",
                                [](SqlService& t) {
                                  static_cast<SqlStates&>(t).make_foreign(
                                      "CREATE TABLE notes (id, body); INSERT INTO notes VALUES (1, 'theirs')");
                                },
                                nullptr,
                                app::MIGRATIONS,
                                "the database holds table notes but no record of migrations",
                                {}},
                      StateCase{"another_programs_database_with_our_columns",
                                [](SqlService& t) { static_cast<SqlStates&>(t).make_foreign(notes_with_image); },
                                nullptr,
                                app::MIGRATIONS,
                                "the database holds table notes but no record of migrations",
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlService, RefusalsSayWhatIsWrong) {
  start();
  ASSERT_TRUE(load().ok);
  // A newline appended to migration 1 changes its checksum. The refusal must name both the
  // checksum and the version.
  start(with_changed_text(1, std::string(app::CREATE_NOTES_SQL) + "\n"));
  auto answer = load();
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find("checksum"), std::string::npos) << answer.payload;
  EXPECT_NE(answer.payload.find("migration 1"), std::string::npos) << answer.payload;
}

TEST_F(SqlService, ASecondStartAppliesNothing) {
  start();
  ASSERT_TRUE(load().ok);
  ASSERT_TRUE(execute("INSERT INTO todos (id, text, created_at) VALUES ($1, $2, $3)", {"t1", "kept", "2024"}).ok);
  // installed_on and execution_time are written when a migration is applied, so identical rows
  // after the second start show that nothing was applied again.
  auto before = SqliteFile(file()).rows("SELECT version, installed_on, execution_time FROM " + bookkeeping);
  start();
  ASSERT_TRUE(load().ok);
  EXPECT_EQ(SqliteFile(file()).rows("SELECT version, installed_on, execution_time FROM " + bookkeeping), before);
  EXPECT_EQ(select("SELECT text FROM todos"), Json::parse(R"([{"text":"kept"}])"));
}

TEST_F(SqlService, AFailingTextIsRolledBackWholeAndEarlierOnesStay) {
  auto list = first(2);
  // The second statement fails because the first one has just created the table.
  list.push_back({3, "two statements, the second fails", MigrationKind::up,
                  "CREATE TABLE half (x TEXT); CREATE TABLE half (y TEXT)"});
  start(list);
  auto answer = load();
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find("migration 3 failed: table half already exists"), std::string::npos) << answer.payload;
  SqliteFile db(file());
  // The first statement's table is gone too: the whole text is undone, not only the failing
  // statement, while versions 1 and 2 stay applied and recorded.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'half'"), 0);
  EXPECT_EQ(recorded(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(load(), answer);  // and so again at every later load
}

TEST_F(SqlService, ARefusalHoldsForEveryLoadOfTheRun) {
  // This run records version 2's altered checksum, so the next run, with the real texts, is
  // refused.
  start(with_changed_text(2, sessions_with_extra_space));
  ASSERT_TRUE(load().ok);
  start();  // the real texts: version 2's recorded digest differs
  const auto refused = load();
  ASSERT_FALSE(refused.ok);
  // The page's stores each load at once: none of them gets the database.
  std::vector<std::future<shell::Answer>> loads;
  // Four loads issued at once.
  for (int i = 0; i < 4; ++i) loads.push_back(qv::test::call_async(*app_, "plugin:sql|load", {{"db", db_url}}));
  for (auto& f : loads) EXPECT_EQ(f.get(), refused);
  EXPECT_EQ(load(), refused);
  // The refused database was never loaded, so queries against it are rejected with the not-loaded
  // text.
  EXPECT_EQ(execute("SELECT 1"), qv::test::rejected("database sqlite:quorvanel.db is not loaded"));
}

TEST_F(SqlService, ConcurrentLoadsWaitForTheMigrationsAndAllSucceed) {
  start();
  std::vector<std::future<shell::Answer>> loads;
  // Eight loads of a new database at once. All succeed, and the exact list recorded shows each
  // migration was applied only once.
  for (int i = 0; i < 8; ++i) loads.push_back(qv::test::call_async(*app_, "plugin:sql|load", {{"db", db_url}}));
  for (auto& f : loads) {
    auto answer = f.get();
    EXPECT_TRUE(answer.ok) << answer.payload;
  }
  EXPECT_EQ(recorded(), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(SqlService, OmittedColumnsTakeTheirDefaults) {
  start();
  ASSERT_TRUE(load().ok);
  ASSERT_TRUE(execute("INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $3, $4, $5)",
                      {"n1", "T", "C", "2024-01-01T00:00:00.000Z", "2024-01-01T00:00:00.000Z"})
                  .ok);
  ASSERT_TRUE(execute("INSERT INTO todos (id, text, created_at) VALUES ($1, $2, $3)", {"t1", "task", "2024"}).ok);
  ASSERT_TRUE(execute("INSERT INTO sessions (id, type, duration, started_at) VALUES ($1, $2, $3, $4)",
                      {"s1", "pomodoro", 1500, "2024"})
                  .ok);
  SqliteFile db(file());
  // The schema's defaults: '[]' for the list columns, '' for summary and image, and 'text' for
  // source.
  EXPECT_EQ(db.rows("SELECT tags, entities, connections, summary, source, image FROM notes"),
            (std::vector<std::vector<Json>>{{"[]", "[]", "[]", "", "text", ""}}));
  EXPECT_EQ(db.rows("SELECT done, note_id FROM todos"), (std::vector<std::vector<Json>>{{0, ""}}));
  // ended_at has no default, so it reads as NULL.
  EXPECT_EQ(db.rows("SELECT completed, ended_at FROM sessions"), (std::vector<std::vector<Json>>{{0, nullptr}}));
}

struct BindCase {
  const char* name;
  Json value;
  const char* type;  // SQLite's typeof() of the bound value
  Json read_back;
};

class SqlBinding : public SqlService, public ::testing::WithParamInterface<BindCase> {};

TEST_P(SqlBinding, BindsEachJsonTypeAsItsSqlValue) {
  start();
  ASSERT_TRUE(load().ok);
  const auto& c = GetParam();
  // Column v has no declared type, so SQLite keeps each value with the type it was bound with, and
  // typeof reports that type.
  ASSERT_TRUE(execute("CREATE TABLE IF NOT EXISTS kv (v)").ok);
  ASSERT_TRUE(execute("INSERT INTO kv (v) VALUES ($1)", Json::array({c.value})).ok);
  EXPECT_EQ(select("SELECT typeof(v) AS t, v FROM kv"), Json::array({{{"t", c.type}, {"v", c.read_back}}}));
}

// The largest int64 stays an integer, while 18446744073709551615 does not fit and is bound as a
// real. Booleans bind as 1 and 0, arrays and objects as their JSON text. Text shaped like SQL is
// stored as text because it is bound, not joined into the query.
INSTANTIATE_TEST_SUITE_P(
    Types, SqlBinding,
    ::testing::Values(
        BindCase{"text", "hello", "text", "hello"}, BindCase{"integer", 42, "integer", 42},
        BindCase{"negative", -7, "integer", -7},
        BindCase{"largest_integer", Json::parse("9223372036854775807"), "integer", Json::parse("9223372036854775807")},
        BindCase{"too_large_for_64_bits", Json::parse("18446744073709551615"), "real", 18446744073709551615.0},
        BindCase{"fraction", 2.5, "real", 2.5}, BindCase{"exponent", Json::parse("1e3"), "real", 1000.0},
        BindCase{"true", true, "integer", 1}, BindCase{"false", false, "integer", 0},
        BindCase{"null", nullptr, "null", nullptr},
        BindCase{"array", Json::parse(R"([1,"a",null])"), "text", R"([1,"a",null])"},
        BindCase{"object", Json::parse(R"({"k":"v"})"), "text", R"({"k":"v"})"},
        BindCase{"sql_in_a_value", "'); DROP TABLE notes; --", "text", "'); DROP TABLE notes; --"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlService, TextRoundTripsExactly) {
  start();
  ASSERT_TRUE(load().ok);
  using namespace std::string_literals;
  // The s suffix makes the first literal a std::string of its full length, so the NUL and
  // everything after it are kept. The second literal adds non-ASCII UTF-8 and control bytes.
  const std::string text =
      "it's \"quoted\" \\ with a NUL \0 inside, "s + "emoji \xF0\x9F\x98\x80\xF0\x9F\xA7\xA0, line\nbreaks\ttabs \x01";
  // $2 feeds two columns, so one value can serve several placeholders.
  ASSERT_TRUE(execute("INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $2, 'a', 'b')",
                      {"n", text})
                  .ok);
  auto rows = select("SELECT content, title FROM notes WHERE id = $1", {"n"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["content"].get<std::string>(), text);
  EXPECT_EQ(rows[0]["title"].get<std::string>(), text);
  // And the file holds the very bytes, NUL included.
  EXPECT_EQ(SqliteFile(file()).scalar("SELECT length(CAST(content AS BLOB)) FROM notes"), text.size());
  // instr counts from 1. The text before the NUL is 27 bytes long, which puts the NUL at position
  // 28.
  EXPECT_EQ(SqliteFile(file()).scalar("SELECT instr(CAST(content AS BLOB), x'00') FROM notes"), 28);
}

TEST_F(SqlService, InvalidUtf8InTheFileIsReadAsReplacementCharacters) {
  start();
  ASSERT_TRUE(load().ok);
  // Writes, through SQLite directly, a title whose bytes are not valid UTF-8, bypassing the
  // service's binding.
  SqliteFile(file()).exec(
      "INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ('n', CAST(x'61ff62' AS TEXT), 'c', 'a', "
      "'b')");
  EXPECT_EQ(select("SELECT title FROM notes"), Json::parse(R"([{"title":"a\ufffdb"}])"));
}

TEST_F(SqlService, RowsAreObjectsInColumnOrderWithTypedValues) {
  start();
  ASSERT_TRUE(load().ok);
  auto answer = call(*app_, "plugin:sql|select",
                     {{"db", db_url},
                      {"query",
                       "SELECT 3 AS z, 1.5 AS a, NULL AS m, 'x' AS b, x'00ff' AS blob UNION ALL "
                       "SELECT -1, 0.25, 'y', NULL, NULL"}});
  ASSERT_TRUE(answer.ok);
  // Keys follow the select's order (z before a), and a blob reads as an array of its byte values.
  // Each row carries its own types, so m is null in one row and text in the next.
  EXPECT_EQ(answer.payload, R"([{"z":3,"a":1.5,"m":null,"b":"x","blob":[0,255]},)"
                            R"({"z":-1,"a":0.25,"m":"y","b":null,"blob":null}])");
  EXPECT_EQ(select("SELECT * FROM notes"), Json::array());
}

TEST_F(SqlService, ExecuteAnswersRowsAffectedAndLastInsertId) {
  start();
  ASSERT_TRUE(load().ok);
  ASSERT_TRUE(execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)").ok);
  // Three rows inserted into an empty table: the last id is 3.
  EXPECT_EQ(value_of(execute("INSERT INTO t (v) VALUES ($1), ($2), ($3)", {"a", "b", "c"})),
            Json::parse(R"({"rowsAffected":3,"lastInsertId":3})"));
  // Ids 2 and 3 match id > 1, so two rows are updated.
  EXPECT_EQ(value_of(execute("UPDATE t SET v = $1 WHERE id > $2", {"z", 1}))["rowsAffected"], 2);
  // A statement that changes no rows does not repeat the previous statement's count.
  EXPECT_EQ(value_of(execute("CREATE TABLE u (x)"))["rowsAffected"], 0);
  // The counts of the two DELETE statements add up: one row each gives 2.
  EXPECT_EQ(value_of(execute("DELETE FROM t WHERE id = $1; DELETE FROM t WHERE id = $2", {1, 2}))["rowsAffected"], 2);
}

TEST_F(SqlService, ValuesAreOptionalAndPositional) {
  start();
  ASSERT_TRUE(load().ok);
  EXPECT_EQ(value_of(call(*app_, "plugin:sql|select", {{"db", db_url}, {"query", "SELECT 1 AS one"}})),
            Json::parse(R"([{"one":1}])"));
  // $n indexes the values array from 1, and $2 used twice reads the same value both times.
  EXPECT_EQ(select("SELECT $2 AS b, $1 AS a, $2 AS again", {"first", "second"}),
            Json::parse(R"([{"b":"second","a":"first","again":"second"}])"));
}

// Rows enough that the select's answer is written in more than one piece.
const std::string many_rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) ";

TEST_F(SqlService, ALargeSelectAnswersEveryRowInOrder) {
  start();
  ASSERT_TRUE(load().ok);
  // 4000 rows, each with a 200-character text.
  Json rows = select(many_rows + "SELECT i, printf('%.200c', 'x') AS t FROM n");
  ASSERT_EQ(rows.size(), 4000u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k], (Json{{"i", k + 1}, {"t", std::string(200, 'x')}})) << k;
  }
}

struct RefusalCase {
  const char* name;
  std::string command;
  Json args;
  const char* error;
};

class SqlRefusals : public SqlService, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SqlRefusals, RejectWithAClearText) {
  start();
  ASSERT_TRUE(load().ok);
  auto answer = call(*app_, "plugin:sql|" + GetParam().command, GetParam().args);
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find(GetParam().error), std::string::npos) << answer.payload;
}

// Parameters are positional only: ":name" is refused, and "$2" with one value is refused naming
// both counts. The two large-select cases fail only after many rows, when the last row's abs() of
// the smallest int64 overflows or a second statement names a missing table. In both the answer is
// a refusal, not the rows gathered so far.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlRefusals,
    ::testing::Values(
        RefusalCase{"not_loaded",
                    "select",
                    {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}},
                    "database sqlite:other.db is not loaded"},
        RefusalCase{"path_in_url", "load", {{"db", "sqlite:../outside.db"}}, "plain file name"},
        RefusalCase{"absolute_path_in_url", "load", {{"db", "sqlite:/tmp/outside.db"}}, "plain file name"},
        RefusalCase{
            "missing_query", "execute", {{"db", db_url}}, "Missing argument 'query' for command plugin:sql|execute"},
        RefusalCase{"values_not_an_array",
                    "select",
                    {{"db", db_url}, {"query", "SELECT $1"}, {"values", "x"}},
                    "Invalid argument 'values' for command plugin:sql|select"},
        RefusalCase{"too_few_values",
                    "select",
                    {{"db", db_url}, {"query", "SELECT $2"}, {"values", {1}}},
                    "parameter $2 but 1 value was given"},
        RefusalCase{"named_parameter",
                    "select",
                    {{"db", db_url}, {"query", "SELECT :name"}, {"values", {1}}},
                    "Unsupported query parameter :name"},
        RefusalCase{"syntax_error", "execute", {{"db", db_url}, {"query", "SELEC 1"}}, "syntax error"},
        RefusalCase{"constraint",
                    "execute",
                    {{"db", db_url}, {"query", "INSERT INTO todos (id, text, created_at) VALUES (NULL, NULL, NULL)"}},
                    "NOT NULL constraint failed"},
        RefusalCase{"large_select_failing_in_its_last_row",
                    "select",
                    {{"db", db_url},
                     {"query", many_rows + "SELECT CASE WHEN i < 4000 THEN printf('%.200c', 'x') "
                                           "ELSE abs(-9223372036854775807 - 1) END FROM n"}},
                    "Failed to run the query: integer overflow"},
        RefusalCase{"large_select_failing_in_a_later_statement",
                    "select",
                    {{"db", db_url}, {"query", many_rows + "SELECT printf('%.200c', 'x') FROM n; SELECT * FROM missing"}},
                    "Failed to prepare the query: no such table: missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The page's SQL reaches its own database and nothing beyond it: no file written
// elsewhere, no pointer into the library handed out or taken, no statement that
// corrupts the file, no setting that outlasts the statement or reaches other
// connections. OUTSIDE stands for a folder outside the application folder.
struct ConfinementCase {
  const char* name;
  std::string query;
  Json values;
  const char* error;
};

class SqlConfinement : public SqlService, public ::testing::WithParamInterface<ConfinementCase> {};

TEST_P(SqlConfinement, StaysInsideItsOwnDatabase) {
  start();
  ASSERT_TRUE(load().ok);
  const auto outside = dir_.path() / "outside";
  std::filesystem::create_directories(outside);
  std::string query = GetParam().query;
  // Replaces each OUTSIDE with the real folder path (7 is the word's length), searching again from
  // the start after each replacement.
  for (std::size_t at; (at = query.find("OUTSIDE")) != std::string::npos;) query.replace(at, 7, outside.string());
  auto answer = call(*app_, "plugin:sql|select", {{"db", db_url}, {"query", query}, {"values", GetParam().values}});
  EXPECT_FALSE(answer.ok) << answer.payload;
  EXPECT_NE(answer.payload.find(GetParam().error), std::string::npos) << answer.payload;
  // The folder is still empty, so no file was made there even by a statement that failed part-way.
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  // The pooled connection goes on working on its own database, with nothing attached,
  // and the process's temporary files stay where they were.
  EXPECT_EQ(select("SELECT name FROM pragma_database_list ORDER BY seq"), Json::parse(R"([{"name":"main"}])"));
  EXPECT_EQ(select("PRAGMA trusted_schema"), Json::parse(R"([{"trusted_schema":0}])"));
  EXPECT_EQ(select("PRAGMA temp_store_directory"), Json::array());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlConfinement,
    ::testing::Values(
        ConfinementCase{"attach_a_path", "ATTACH DATABASE 'OUTSIDE/a.db' AS a", Json::array(),
                        "too many attached databases - max 0"},
        ConfinementCase{"attach_a_file_uri", "ATTACH DATABASE 'file:OUTSIDE/b.db?mode=rwc' AS b", Json::array(),
                        "too many attached databases - max 0"},
        ConfinementCase{"attach_then_write", "ATTACH 'OUTSIDE/c.db' AS c; CREATE TABLE c.t (x)", Json::array(),
                        "too many attached databases - max 0"},
        ConfinementCase{"vacuum_into", "VACUUM INTO 'OUTSIDE/copy.db'", Json::array(), "VACUUM is not offered"},
        ConfinementCase{"vacuum", "VACUUM", Json::array(),
                        "VACUUM is not offered: it rebuilds the database through a copy attached beside it"},
        ConfinementCase{"vacuum_after_a_comment", "SELECT 1; /* tidy */ -- up\n vacuum main", Json::array(),
                        "VACUUM is not offered"},
        ConfinementCase{"temp_store_directory", "PRAGMA temp_store_directory = 'OUTSIDE'", Json::array(),
                        "not authorized"},
        ConfinementCase{"schema_trusted", "PRAGMA trusted_schema = ON", Json::array(), "not authorized"},
        ConfinementCase{"schema_trusted_by_its_name", "PRAGMA main.TRUSTED_SCHEMA = 1", Json::array(),
                        "not authorized"},
        ConfinementCase{"tokenizer_pointer_read", "SELECT fts3_tokenizer('simple')", Json::array(), "not authorized"},
        ConfinementCase{"tokenizer_pointer_read_bound", "SELECT fts3_tokenizer($1)", Json::array({"simple"}),
                        "not authorized"},
        ConfinementCase{"tokenizer_pointer_written_bound", "SELECT fts3_tokenizer('simple', $1)",
                        Json::array({"AAAAAAAA"}), "not authorized"},
        ConfinementCase{"tokenizer_in_upper_case", "SELECT FTS3_TOKENIZER('simple')", Json::array(), "not authorized"},
        ConfinementCase{"schema_rewritten", "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = 'x' WHERE name = 'todos'",
                        Json::array(), "may not be modified"},
        ConfinementCase{"extension_loaded", "SELECT load_extension('OUTSIDE/x.so')", Json::array(), "not authorized"}),
    [](const auto& info) { return std::string(info.param.name); });

// SQLite reads SQL text no further than a NUL character: such a query is refused whole,
// nothing of it runs, and the worker that took it is free for the next call.
struct NulCase {
  const char* name;
  std::string query;
  std::size_t at;  // where the NUL is
};

class SqlNul : public SqlService, public ::testing::WithParamInterface<NulCase> {};

TEST_P(SqlNul, IsRefusedWholeAndAnswered) {
  start();
  ASSERT_TRUE(load().ok);
  const auto& c = GetParam();
  // The error names the NUL's byte offset, counted from 0. "SELECT 1;" is 9 bytes, so a NUL right
  // after it is at byte 9.
  const std::string error = "Failed to prepare the query: it holds a NUL character at byte " + std::to_string(c.at);
  for (const char* command : {"execute", "select"}) {
    SCOPED_TRACE(command);
    auto answer = call(*app_, std::string("plugin:sql|") + command, {{"db", db_url}, {"query", c.query}});
    EXPECT_EQ(answer, qv::test::rejected(error));
  }
  EXPECT_EQ(select("SELECT count(*) AS n FROM todos"), Json::parse(R"([{"n":0}])"));
}

using namespace std::string_literals;
const std::string insert_todo = "INSERT INTO todos (id, text, created_at) VALUES ('t', 'x', 'y');";

// The s suffix keeps each NUL inside its literal; without it the string would end there.
INSTANTIATE_TEST_SUITE_P(Cases, SqlNul,
                         ::testing::Values(NulCase{"at_the_end", "SELECT 1;\0"s, 9}, NulCase{"alone", "\0"s, 0},
                                           NulCase{"between_two_statements", "SELECT 1\0x"s, 8},
                                           NulCase{"inside_a_string", "SELECT 'a\0b'"s, 9},
                                           NulCase{"after_a_write", insert_todo + "\0"s, insert_todo.size()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlService, CloseStopsTheQueriesStillRunning) {
  start();
  ASSERT_TRUE(load().ok);
  // Minutes of counting unless something stops it.
  const std::string runaway =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) SELECT count(*) AS c FROM n";
  std::vector<std::future<shell::Answer>> running;
  for (const char* command : {"select", "execute"})
    running.push_back(qv::test::call_async(*app_, std::string("plugin:sql|") + command, {{"db", db_url}, {"query", runaway}}));
  // close answers true and stops both queries while they are still running.
  EXPECT_EQ(value_of(call(*app_, "plugin:sql|close", {{"db", db_url}})), true);
  for (auto& f : running) {
    // The wait is bounded, so a close that does not interrupt shows as a failure rather than a
    // hang.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(f.get(), qv::test::rejected("Failed to run the query: interrupted"));
  }
  // Loaded again, the database answers as before.
  ASSERT_TRUE(load().ok);
  EXPECT_EQ(select("SELECT 1 AS one"), Json::parse(R"([{"one":1}])"));
}

TEST_F(SqlService, AFileThatIsNotADatabaseIsRefusedClearly) {
  start();
  // 4096 bytes that are not a database. The refusal must name both the cause and the file.
  std::ofstream(dir_.path() / "broken.db") << std::string(4096, 'x');
  auto answer = load("sqlite:broken.db");
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find("file is not a database"), std::string::npos) << answer.payload;
  EXPECT_NE(answer.payload.find("broken.db"), std::string::npos) << answer.payload;
}

TEST_F(SqlService, LoadCreatesTheApplicationFolder) {
  // Built by hand rather than with start() because the data folder is a path that does not exist
  // yet.
  app_.reset();
  std::vector<std::pair<std::string, std::unique_ptr<shell::Service>>> services;
  services.emplace_back("sql", make_sql_service({{db_url, app::MIGRATIONS}}));
  auto folder = dir_.path() / "not" / "yet";
  app_ = testing::make_app(folder, std::move(services), backend_);
  ASSERT_TRUE(load().ok);
  EXPECT_TRUE(std::filesystem::exists(folder / "quorvanel.db"));
}

TEST_F(SqlService, ReopeningAddressesTheSameDatabase) {
  start();
  ASSERT_TRUE(load().ok);
  ASSERT_TRUE(execute("INSERT INTO todos (id, text, created_at) VALUES ('a', 'one', 'x')").ok);
  // Loading an already loaded URL keeps the same database, so both rows are found afterwards.
  ASSERT_TRUE(load().ok);
  ASSERT_TRUE(execute("INSERT INTO todos (id, text, created_at) VALUES ('b', 'two', 'x')").ok);
  EXPECT_EQ(select("SELECT id FROM todos ORDER BY id"), Json::parse(R"([{"id":"a"},{"id":"b"}])"));
}

TEST_F(SqlService, CloseAnswersWhetherItClosedSomething) {
  start();
  ASSERT_TRUE(load().ok);
  ASSERT_TRUE(load("sqlite:second.db").ok);
  EXPECT_EQ(value_of(call(*app_, "plugin:sql|close", {{"db", "sqlite:second.db"}})), true);
  // The second close of the same URL finds nothing left to close.
  EXPECT_EQ(value_of(call(*app_, "plugin:sql|close", {{"db", "sqlite:second.db"}})), false);
  EXPECT_EQ(value_of(call(*app_, "plugin:sql|close")), true);  // all: the first one
  EXPECT_EQ(value_of(call(*app_, "plugin:sql|close")), false);
  auto after = execute("SELECT 1");
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(after.payload, "database sqlite:quorvanel.db is not loaded");
  ASSERT_TRUE(load().ok);  // opens again, without migrating
  EXPECT_TRUE(execute("SELECT 1").ok);
}

TEST_F(SqlService, UngrantedCommandsNeverReachTheService) {
  start();
  // select_all is not among the granted commands.
  auto answer = call(*app_, "plugin:sql|select_all", {});
  // Not granted: the gate refuses before the service sees it.
  EXPECT_EQ(answer.payload, "Command plugin:sql|select_all not allowed by ACL");
}

}  // namespace
}  // namespace qv::services
