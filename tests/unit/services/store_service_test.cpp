// The key-value service against real files in a temporary application folder: every
// command's answer, resource ids, autosave, atomic saves, the file's layout and mode,
// damaged files moved aside, a full or read-only disk (a small tmpfs, as root), and
// names that would leave the folder.
#include "platform/services/store/store_service.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "platform/services/services.hpp"
#include "tests/support/read_file.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/unit/services/harness.hpp"

namespace qv::services {
namespace {

using shell::Json;
using qv::test::call;
using qv::test::value_of;

using qv::test::read_file;

// The file's JSON, or null while it is missing or not JSON.
Json file_json(const std::filesystem::path& file) {
  // Checking existence first keeps a missing file from reaching read_file. The false argument asks
  // parse not to throw, so a half-written file just compares unequal and a polling test tries
  // again.
  if (!std::filesystem::exists(file)) return nullptr;
  return Json::parse(read_file(file), nullptr, false);
}

// Each test gets a fresh temporary folder as the application folder, and an application whose only
// service is the store.
class StoreService : public ::testing::Test {
 protected:
  // Default options are used here; tests that need other autosave timings call start again with
  // their own.
  void SetUp() override { start(); }

  void start(store::StoreServiceOptions options = {}) {
    // The old application is destroyed before the new one is built, so its pending changes are
    // written first and the new one reads the folder as the old one left it.
    app_.reset();
    std::vector<std::pair<std::string, std::unique_ptr<shell::Service>>> services;
    // The service is registered under the name "store", which is why every command below is
    // addressed as plugin:store|name.
    services.emplace_back("store", store::make_store_service(std::move(options)));
    // make_app receives data_ as the folder, so a subclass that changes data_ before calling start
    // moves the store elsewhere.
    app_ = testing::make_app(data_, std::move(services), backend_);
  }

  // run is for commands expected to succeed and returns only the value; attempt returns the whole
  // Answer so failures can check ok and payload.
  Json run(const std::string& command, Json args = Json::object()) {
    return value_of(call(*app_, "plugin:store|" + command, std::move(args)));
  }

  shell::Answer attempt(const std::string& command, Json args = Json::object()) {
    return call(*app_, "plugin:store|" + command, std::move(args));
  }

  // load answers with the store's resource id, which every later command passes as "rid".
  std::uint64_t load(const std::string& path = "settings.json") {
    return run("load", {{"path", path}}).get<std::uint64_t>();
  }

  std::filesystem::path file(const std::string& name = "settings.json") const { return data_ / name; }

  test::TempFolder dir_;
  // dir_ is declared before data_ so it is constructed first; reordering these members would read
  // the path of an unconstructed folder.
  std::filesystem::path data_ = dir_.path();  // the application folder
  test::FakeBackend backend_;
  // Members are destroyed in reverse order, so app_ goes first, and its final writes happen while
  // backend_ and dir_ still exist.
  std::unique_ptr<shell::Application> app_;
};

TEST_F(StoreService, EveryCommandAnswersInItsWireFormat) {
  // keys, values and entries all come in key order, "list" before "settings", although "settings"
  // was set first.
  auto rid = load();
  EXPECT_EQ(run("set", {{"rid", rid}, {"key", "settings"}, {"value", {{"theme", "light"}, {"focusDuration", 25}}}}),
            nullptr);
  EXPECT_EQ(run("set", {{"rid", rid}, {"key", "list"}, {"value", {1, "two", nullptr}}}), nullptr);
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "settings"}}),
            Json::parse(R"({"exists":true,"value":{"theme":"light","focusDuration":25}})"));
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "absent"}}), Json::parse(R"({"exists":false,"value":null})"));
  EXPECT_EQ(run("has", {{"rid", rid}, {"key", "list"}}), true);
  EXPECT_EQ(run("has", {{"rid", rid}, {"key", "absent"}}), false);
  EXPECT_EQ(run("keys", {{"rid", rid}}), Json::parse(R"(["list","settings"])"));
  EXPECT_EQ(run("values", {{"rid", rid}}), Json::parse(R"([[1,"two",null],{"theme":"light","focusDuration":25}])"));
  EXPECT_EQ(run("entries", {{"rid", rid}}),
            Json::parse(R"([["list",[1,"two",null]],["settings",{"theme":"light","focusDuration":25}]])"));
  EXPECT_EQ(run("length", {{"rid", rid}}), 2);
  EXPECT_EQ(run("delete", {{"rid", rid}, {"key", "list"}}), true);
  EXPECT_EQ(run("delete", {{"rid", rid}, {"key", "list"}}), false);
  // Only "settings" reaches the file, because "list" was deleted before the save.
  EXPECT_EQ(run("save", {{"rid", rid}}), nullptr);
  EXPECT_EQ(file_json(file()), Json::parse(R"({"settings":{"theme":"light","focusDuration":25}})"));
  EXPECT_EQ(run("clear", {{"rid", rid}}), nullptr);
  EXPECT_EQ(run("length", {{"rid", rid}}), 0);
  EXPECT_EQ(run("reload", {{"rid", rid}}), nullptr);  // back to the saved content
  EXPECT_EQ(run("keys", {{"rid", rid}}), Json::parse(R"(["settings"])"));
  // reset leaves the store empty, as the following entries shows.
  EXPECT_EQ(run("reset", {{"rid", rid}}), nullptr);
  EXPECT_EQ(run("entries", {{"rid", rid}}), Json::array());
  // get_store opens nothing. It gives the id of a store already open for that path, and null for a
  // path never loaded.
  EXPECT_EQ(run("get_store", {{"path", "settings.json"}}), rid);
  EXPECT_EQ(run("get_store", {{"path", "graph.json"}}), nullptr);
}

TEST_F(StoreService, ValuesAreAnyJson) {
  auto rid = load();
  // The values cover null, false, zero, a negative real, non-ASCII text, empty containers and
  // nesting; each must come back exactly as set.
  for (const Json& value : {Json(nullptr), Json(false), Json(0), Json(-1.5), Json("text \xF0\x9F\x98\x80"),
                            Json::array(), Json::object(), Json::parse(R"({"deep":[{"a":[1,{"b":null}]}]})")}) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(run("set", {{"rid", rid}, {"key", "k"}, {"value", value}}), nullptr);
    EXPECT_EQ(run("get", {{"rid", rid}, {"key", "k"}}), (Json{{"exists", true}, {"value", value}}));
  }
  // A key holding null exists.
  run("set", {{"rid", rid}, {"key", "k"}, {"value", nullptr}});
  // The store tells a key set to null apart from a missing key.
  EXPECT_EQ(run("has", {{"rid", rid}, {"key", "k"}}), true);
}

TEST_F(StoreService, OpeningAnOpenFileGivesTheSameIdAndTheSameStore) {
  auto first = load();
  auto again = load();
  auto other = load("graph.json");
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  run("set", {{"rid", first}, {"key", "a"}, {"value", 1}});
  EXPECT_EQ(run("get", {{"rid", again}, {"key", "a"}}), Json::parse(R"({"exists":true,"value":1})"));
  EXPECT_EQ(run("get", {{"rid", other}, {"key", "a"}}), Json::parse(R"({"exists":false,"value":null})"));
  // With options, still the same store.
  EXPECT_EQ(run("load", {{"path", "settings.json"}, {"options", {{"autoSave", 500}}}}), first);
}

TEST_F(StoreService, ConcurrentLoadsOfOneFileEndWithOneStore) {
  // Eight loads of one path run at once; if the service raced, more than one distinct id would end
  // up in the set.
  std::vector<std::future<shell::Answer>> loads;
  for (int i = 0; i < 8; ++i)
    loads.push_back(qv::test::call_async(*app_, "plugin:store|load", {{"path", "settings.json"}}));
  std::set<std::string> ids;
  for (auto& f : loads) ids.insert(f.get().payload);
  EXPECT_EQ(ids.size(), 1u);
}

// These run with the default autosave options; eventually polls the file until it matches or gives
// up.
TEST_F(StoreService, AChangedStoreSavesItselfAfterTheLatestChange) {
  auto rid = load();
  run("set", {{"rid", rid}, {"key", "settings"}, {"value", {{"theme", "dark"}}}});
  EXPECT_TRUE(
      qv::test::eventually([&] { return file_json(file()) == Json::parse(R"({"settings":{"theme":"dark"}})"); }));
  run("delete", {{"rid", rid}, {"key", "settings"}});
  EXPECT_TRUE(qv::test::eventually([&] { return file_json(file()) == Json::object(); }));
  run("set", {{"rid", rid}, {"key", "x"}, {"value", 1}});
  run("clear", {{"rid", rid}});
  run("set", {{"rid", rid}, {"key", "y"}, {"value", 2}});
  // x is set and then cleared before y, and the saved file must hold only the final state,
  // {"y":2}.
  EXPECT_TRUE(qv::test::eventually([&] { return file_json(file()) == Json::parse(R"({"y":2})"); }));
}

TEST_F(StoreService, ChangesKeptComingAreStillSavedByTheLimit) {
  // A page that changes the store more often than the delay: the limit still writes.
  store::StoreServiceOptions options;
  // Each set comes roughly every 5 ms, always sooner than the 400 ms delay, so waiting for a quiet
  // spell would never write. The 200 ms limit must force a write anyway.
  options.autosave_delay = std::chrono::milliseconds(400);
  options.autosave_limit = std::chrono::milliseconds(200);
  start(options);
  auto rid = load();
  bool saved = false;
  // The loop stops as soon as the file appears; 2000 rounds of at least 5 ms give ten seconds or
  // more.
  for (int i = 0; i < 2000 && !saved; ++i) {
    run("set", {{"rid", rid}, {"key", "n"}, {"value", i}});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    saved = std::filesystem::exists(file());
  }
  EXPECT_TRUE(saved);
}

TEST_F(StoreService, UnsavedChangesAreWrittenWhenTheProgramEnds) {
  store::StoreServiceOptions options;
  // With an hour on both, no autosave can fire during the test, so only the shutdown through
  // app_.reset() can have written the file.
  options.autosave_delay = options.autosave_limit = std::chrono::hours(1);
  start(options);
  auto rid = load();
  run("set", {{"rid", rid}, {"key", "last"}, {"value", "change"}});
  app_.reset();
  EXPECT_EQ(file_json(file()), Json::parse(R"({"last":"change"})"));
}

TEST_F(StoreService, TheFileIsReadOnLoad) {
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // load reads it.
  std::ofstream(file()) << R"({"settings": {"theme": "light"}, "other": [1, 2]})";
  auto rid = load();
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "settings"}}),
            Json::parse(R"({"exists":true,"value":{"theme":"light"}})"));
  EXPECT_EQ(run("length", {{"rid", rid}}), 2);
}

TEST_F(StoreService, SaveReplacesTheFileAtomically) {
  std::ofstream(file()) << R"({"old": true})";
  auto rid = load();
  // A 100000-character value makes the write far larger than any small limit.
  run("set", {{"rid", rid}, {"key", "new"}, {"value", std::string(100000, 'x')}});
  EXPECT_EQ(run("save", {{"rid", rid}}), nullptr);
  auto saved = file_json(file());
  EXPECT_EQ(saved["old"], true);
  EXPECT_EQ(saved["new"].get<std::string>().size(), 100000u);
  // No temporary file is left beside it.
  std::vector<std::string> names;
  // Only settings.json may be left in the folder; a temporary file left beside it would show up
  // here.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

TEST_F(StoreService, AFullDiskLeavesTheOldFileWholeAndSaysWhy) {
  std::ofstream(file()) << R"({"old": true})";
  auto rid = load();
  run("set", {{"rid", rid}, {"key", "new"}, {"value", std::string(100000, 'x')}});
  // A file size limit makes writes fail as a full disk does, whatever the rights.
  struct sigaction ignore {
  }, previous{};
  // Without ignoring SIGXFSZ, a write past the size limit would kill the test process instead of
  // returning an error.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, to 4096 bytes, well below the roughly 100 KB file. The old
  // limit can then be restored right after the save without privileges.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto answer = attempt("save", {{"rid", rid}});
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find("Failed to write"), std::string::npos) << answer.payload;
  // The old file must be byte for byte what was written, not a partial new one.
  EXPECT_EQ(read_file(file()), R"({"old": true})");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
  // The change is still pending and reaches the file once writing works again.
  EXPECT_TRUE(qv::test::eventually([&] { return file_json(file()).contains("new"); }));
}

// What the store writes for a value of the page's: the file and the message's size.
struct Written {
  // The size of the saved file in bytes.
  std::size_t file;
  // The size of the set request's JSON, as the page would send it.
  std::size_t message;
};

class StoreFileLayout : public StoreService {
 protected:
  // The value is stored under "settings" and saved at once, then the file is measured against the
  // message that carried the value.
  Written save(const Json& value) {
    auto rid = load();
    run("set", {{"rid", rid}, {"key", "settings"}, {"value", value}});
    EXPECT_EQ(run("save", {{"rid", rid}}), nullptr);
    const std::string message = Json{{"rid", rid}, {"key", "settings"}, {"value", value}}.dump();
    return {std::filesystem::file_size(file()), message.size()};
  }
};

// The files of the stores' own shapes are written as they always were, two spaces a level.
TEST_F(StoreFileLayout, ShallowFilesAreIndentedAsBefore) {
  for (const Json& value :
       {Json::parse(R"({"hotkey":"Ctrl+Shift+C","theme":"dark","autoTag":true,"focusDuration":25,"ratio":0.5})"),
        Json::parse(R"({"n1":{"x":12.5,"y":-3},"n2":{"x":0,"y":1e300}})"), Json::parse(R"({"a":[1,[2,{}],[]]})"),
        Json::parse(R"([{"k":[]},null,"t\u00e9\n"])"), Json::object(), Json(7)}) {
    SCOPED_TRACE(value.dump());
    save(value);
    // The file must equal the whole store dumped with two spaces per level.
    EXPECT_EQ(read_file(file()), (Json{{"settings", value}}.dump(2)));
  }
}

// Ten thousand zeros are nested 100 arrays deep. Indented two spaces per level, each zero would
// sit on its own line behind about 200 spaces, roughly 2 MB against a message of about 20 KB. The
// file must stay under three times the message.
TEST_F(StoreFileLayout, ADeepValueTakesAFewTimesItsSizeNotHundreds) {
  Json value = Json::array();
  for (int i = 0; i < 10000; ++i) value.push_back(0);
  for (int depth = 0; depth < 100; ++depth) value = Json::array({std::move(value)});
  const Written written = save(value);
  EXPECT_LT(written.file, 3 * written.message) << written.file << " bytes on disk for " << written.message << " sent";
  // And it reads back as it was.
  start();
  EXPECT_EQ(run("get", {{"rid", load()}, {"key", "settings"}})["value"], value);
}

TEST_F(StoreService, AReplacedFileKeepsItsMode) {
  std::ofstream(file()) << R"({"old": true})";
  // A file made fresh for the replacement would get the process's default mode, so the test checks
  // that 0600 is carried over.
  std::filesystem::permissions(file(), std::filesystem::perms(0600));
  auto rid = load();
  run("set", {{"rid", rid}, {"key", "settings"}, {"value", {{"theme", "light"}}}});
  EXPECT_EQ(run("save", {{"rid", rid}}), nullptr);
  EXPECT_EQ(file_json(file())["settings"]["theme"], "light");
  EXPECT_EQ(std::filesystem::status(file()).permissions(), std::filesystem::perms(0600));
}

TEST_F(StoreService, AFileWithAByteOrderMarkIsRead) {
  // The three leading bytes are the UTF-8 byte order mark, written ahead of valid JSON.
  std::ofstream(file(), std::ios::binary) << "\xEF\xBB\xBF" R"({"settings": {"theme": "light"}})";
  auto rid = load();
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "settings"}})["value"], Json::parse(R"({"theme":"light"})"));
  // A single entry in the folder means the file was accepted and not treated as damaged.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);  // nothing moved aside
  // Written again without the mark.
  EXPECT_EQ(run("save", {{"rid", rid}}), nullptr);
  // The first character must be the opening brace, so the mark is not carried into the new file.
  EXPECT_EQ(read_file(file()).substr(0, 1), "{");
}

// The data folder on a small disk of its own, which the tests fill or make read-only.
class StoreOnSmallDisk : public StoreService, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // missing() gives a reason when the small disk can't be set up. The test fails if the disk is
    // required, and is skipped otherwise.
    if (!disk_.missing().empty()) {
      if (test::SmallDisk::required()) FAIL() << disk_.missing();
      GTEST_SKIP() << disk_.missing();
    }
    // data_ is replaced before start, so the store lives on the small disk and not in dir_.
    data_ = disk_.path();
    store::StoreServiceOptions options;
    options.autosave_delay = options.autosave_limit = std::chrono::milliseconds(10);
    // As the test below reads them: a first retry after 20 ms, later ones after 40 ms, three in
    // all. With 10 ms autosave, the timings below stay under a second.
    options.retry = {std::chrono::milliseconds(20), std::chrono::milliseconds(40), 3};
    start(options);
  }
  // disk_ belongs to this class and is destroyed before app_ in the base, so the application is
  // shut down here while the disk still exists.
  void TearDown() override { app_.reset(); }

  // The disk as the case wants it: full or read-only, then back as it was.
  void break_disk() {
    // The parameter picks the failure: "full" fills the disk, anything else makes it read-only.
    if (std::string(GetParam()) == "full") return disk_.fill();
    disk_.read_only(true);
  }
  void mend_disk() {
    if (std::string(GetParam()) == "full") return disk_.free();
    disk_.read_only(false);
  }

  test::SmallDisk disk_;
};

TEST_P(StoreOnSmallDisk, FailedSavesAreRetriedAFewTimesAndToldOnce) {
  auto rid = load();
  run("set", {{"rid", rid}, {"key", "settings"}, {"value", "before"}});
  ASSERT_EQ(run("save", {{"rid", rid}}), nullptr);
  break_disk();
  ::testing::internal::CaptureStderr();
  // 8192 bytes cannot fit on the filled disk, and no write can succeed on the read-only one.
  run("set", {{"rid", rid}, {"key", "settings"}, {"value", std::string(8192, 'x')}});
  // The page's own save still gets the write's error.
  auto answer = attempt("save", {{"rid", rid}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find("Failed to write " + file().string()), std::string::npos) << answer.payload;
  // Three retries within 20 + 40 + 40 ms; well past them, nothing more is tried.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The page's failed save and all three failed retries together leave exactly one line on stderr.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  mend_disk();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // With the retries used up and no new change, nothing is written after the disk is mended; the
  // file still holds "before".
  EXPECT_EQ(file_json(file())["settings"], "before");
  // The next change is saved, and the old file was whole all along.
  run("set", {{"rid", rid}, {"key", "other"}, {"value", 1}});
  // One new change writes the whole store, including the 8192-character value that failed before.
  EXPECT_TRUE(qv::test::eventually([&] { return file_json(file())["settings"] == std::string(8192, 'x'); }));
}

TEST_P(StoreOnSmallDisk, ChangesStillUnwrittenAtTheEndAreNamed) {
  auto rid = load();
  // graphPositions is saved first, so deleting it later is also a change that never reaches the
  // file.
  run("set", {{"rid", rid}, {"key", "graphPositions"}, {"value", "saved"}});
  ASSERT_EQ(run("save", {{"rid", rid}}), nullptr);
  break_disk();
  ::testing::internal::CaptureStderr();
  run("set", {{"rid", rid}, {"key", "settings"}, {"value", std::string(8192, 'x')}});
  run("delete", {{"rid", rid}, {"key", "graphPositions"}});
  app_.reset();
  const std::string log = ::testing::internal::GetCapturedStderr();
  mend_disk();
  // Starting the search at size() - 2 skips the final newline. For "a\nb\n" (size 4), rfind('\n',
  // 2) is 1 and the substring from 2 is "b\n". With one line, npos + 1 wraps to 0 and the whole
  // log is taken.
  const std::string last_line = log.substr(log.rfind('\n', log.size() - 2) + 1);
  // The last line must name both the changed key and the deleted one, quoted and in order.
  EXPECT_NE(last_line.find("lost: keys \"graphPositions\", \"settings\""), std::string::npos) << log;
  EXPECT_NE(last_line.find(file().string()), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Disks, StoreOnSmallDisk, ::testing::Values("full", "read_only"),
                         [](const auto& info) { return std::string(info.param); });

struct DamagedCase {
  // Becomes the test's name suffix.
  const char* name;
  // The exact bytes written as the file before load.
  std::string content;
};

class DamagedStoreFile : public StoreService, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStoreFile, IsMovedAsideAndTheStoreStartsEmpty) {
  std::ofstream(file(), std::ios::binary) << GetParam().content;
  ::testing::internal::CaptureStderr();
  // stderr is captured around load only, so the count below sees just the diagnostics from reading
  // the file.
  auto rid = load();
  std::string diagnostics = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run("length", {{"rid", rid}}), 0);
  EXPECT_FALSE(std::filesystem::exists(file()));
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  // The damaged file is renamed, not copied: the original name is gone and only one entry remains.
  EXPECT_TRUE(aside[0].filename().string().starts_with("settings.json.corrupt-")) << aside[0];
  EXPECT_EQ(read_file(aside[0]), GetParam().content);  // kept whole for recovery
  // Exactly one line reports the damage, and it names the file that was set aside.
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
  EXPECT_NE(diagnostics.find(aside[0].filename().string()), std::string::npos) << diagnostics;
  // The next change can be saved.
  run("set", {{"rid", rid}, {"key", "fresh"}, {"value", true}});
  EXPECT_EQ(run("save", {{"rid", rid}}), nullptr);
  EXPECT_EQ(file_json(file()), Json::parse(R"({"fresh":true})"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreFile,
                         ::testing::Values(DamagedCase{"truncated", R"({"settings": {"theme": "li)"},
                                           DamagedCase{"empty", ""}, DamagedCase{"garbage", "\x01\x02 not json"},
                                           DamagedCase{"not_an_object", "[1, 2, 3]"},
                                           DamagedCase{"nul_bytes", std::string(64, '\0')},
                                           DamagedCase{"byte_order_mark_then_garbage", "\xEF\xBB\xBF{,}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreService, ASecondDamagedFileGetsItsOwnName) {
  // The first load sets "{" aside. start then drops that store, so the second load reads the file
  // again.
  std::ofstream(file()) << "{";
  load();
  start();
  std::ofstream(file()) << "}";
  ::testing::internal::CaptureStderr();
  load();
  ::testing::internal::GetCapturedStderr();
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    aside += entry.path().filename().string().starts_with("settings.json.corrupt-");
  // Two separate corrupt- files must exist, so the second rename did not overwrite the first.
  EXPECT_EQ(aside, 2);
}

TEST_F(StoreService, ABrokenCharacterInTheFileIsRepairedNotALoss) {
  std::ofstream(file(), std::ios::binary) << "{\"name\": \"a\xFF"
                                             "b\", \"cut\": \"\\ud800\"}";
  auto rid = load();
  // Each broken character becomes U+FFFD and the rest of the string is kept; the file is loaded,
  // not set aside.
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "name"}})["value"],
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "cut"}})["value"], "\xEF\xBF\xBD");
}

struct BadPathCase {
  const char* name;
  std::string path;
};

class StorePaths : public StoreService, public ::testing::WithParamInterface<BadPathCase> {};

// load and get_store must both refuse, and the message must mention a plain file name.
TEST_P(StorePaths, OutsideTheFolderAreRefused) {
  for (const char* command : {"load", "get_store"}) {
    auto answer = attempt(command, {{"path", GetParam().path}});
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_NE(answer.payload.find("plain file name"), std::string::npos) << answer.payload;
  }
  // Nothing may have been created next to the temporary folder by the "../" case.
  EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "escaped.json"));
}

INSTANTIATE_TEST_SUITE_P(Cases, StorePaths,
                         ::testing::Values(BadPathCase{"parent", "../escaped.json"},
                                           BadPathCase{"absolute", "/tmp/escaped.json"},
                                           BadPathCase{"subfolder", "sub/escaped.json"}, BadPathCase{"empty", ""},
                                           BadPathCase{"dot_dot", ".."}, BadPathCase{"not_json", "quorvanel.db"},
                                           BadPathCase{"only_the_suffix", ".json"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreService, NeverTakesTheDatabaseForADamagedStore) {
  // The file holds only a database-like header, which is not JSON.
  std::ofstream(file("quorvanel.db")) << "SQLite format 3";
  EXPECT_FALSE(attempt("load", {{"path", "quorvanel.db"}}).ok);
  // Refused before reading: the content is untouched and nothing is renamed.
  EXPECT_EQ(read_file(file("quorvanel.db")), "SQLite format 3");
  EXPECT_FALSE(std::filesystem::exists(file("quorvanel.db").string() + ".corrupt"));
}

TEST_F(StoreService, ArgumentsAreChecked) {
  auto rid = load();
  // An id no load has returned gets this exact message.
  EXPECT_EQ(attempt("get", {{"rid", std::uint64_t{999}}, {"key", "k"}}).payload,
            "No store is open under resource id 999");
  EXPECT_EQ(attempt("get", {{"rid", rid}}).payload, "Missing argument 'key' for command plugin:store|get");
  EXPECT_EQ(attempt("set", {{"rid", rid}, {"key", "k"}}).payload,
            "Missing argument 'value' for command plugin:store|set");
  // A rid given as a string instead of a number is refused.
  EXPECT_FALSE(attempt("keys", {{"rid", "1"}}).ok);
  EXPECT_EQ(attempt("load").payload, "Missing argument 'path' for command plugin:store|load");
}

}  // namespace
}  // namespace qv::services
