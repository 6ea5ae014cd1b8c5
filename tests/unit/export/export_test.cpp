// The export command on the real file system under a temporary home folder: both
// documents byte for byte, the order of the checks, the file names and stamps, a file of
// its own for each export within one second, and file-system failures forced without
// permission bits (the tests run as root): a file where the folder should be, the home
// folder inside a file, a file-size limit hit in the middle of the write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "export/export.hpp"
#include "export/files.hpp"

#include "tests/support/read_file.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

using qv::exporter::export_notes;
using qv::exporter::ExportResult;

constexpr std::time_t fixed_time = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
// fixed_time formatted as year-month-day, underscore, hour-minute-second, under the UTC zone that
// SetUp forces.
constexpr const char* fixed_stamp = "20231114_221320";

// Returns a clock that always yields the same instant. Every export in a test then gets the same
// stamp and collides by name, which exercises the numbering.
qv::exporter::Clock at(std::time_t t) {
  return [t] { return std::chrono::system_clock::from_time_t(t); };
}

using qv::test::read_file;

// Truncates or creates the file. Tests use it to plant obstacles and user files.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

using Env = qv::test::ScopedEnv;

// Each test gets a fresh temporary folder with an empty "home" inside it. TZ is set to UTC0 and
// tzset is called, so local-time stamps equal fixed_stamp.
class Export : public testing::Test {
 protected:
  void SetUp() override {
    home_ = root_ / "home";
    fs::create_directory(home_);
    tz_env_.emplace("TZ", "UTC0");
    tzset();
  }
  // The previous TZ is restored before tzset runs, because tzset reads the environment at the
  // moment it is called. Later tests then see the original zone.
  void TearDown() override {
    tz_env_.reset();
    tzset();
  }

  // The folder the export code is expected to create under the home folder.
  fs::path exports() const { return home_ / "QuorvanelExports"; }

  // Names in the export folder, sorted; temporary files would show here too.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    // A missing folder gives an empty listing, so failure tests may call this before anything
    // exists.
    if (!fs::exists(exports())) return names;
    for (const auto& entry : fs::directory_iterator(exports())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Only home_ changes. Each test passes home_ into the export call, so this must happen before
  // that call.
  void point_home_at(const fs::path& home) { home_ = home; }

  // folder_ is declared before root_, so root_ is initialised from a folder that has already been
  // created.
  qv::test::TempFolder folder_{"qv-export"};
  const fs::path root_ = folder_.path();
  fs::path home_;
  // Optional, so TearDown can restore TZ before calling tzset rather than waiting for the
  // fixture's destruction.
  std::optional<Env> tz_env_;
};

// plan_note has entities only. full_note has a two-line title, empty strings, an image and an
// unknown "extra" member. markup_note has Markdown characters, a CRLF and all three lists.
const std::string plan_note =
    R"({"id":"1","title":"Plan","content":"Body","tags":[],"entities":["Ada","Bob"],"connections":[],)"
    R"("summary":"s","source":"text","created_at":"2024-03-05T08:09:10.123Z","updated_at":"u"})";
const std::string full_note =
    R"({"id":"2","title":"Two\nlines","content":"","tags":["",""],"entities":[],"connections":["c1","c2"],)"
    R"("summary":"","source":"screenshot","image":"/p/i.png","created_at":"yesterday","updated_at":"u",)"
    R"("extra":{"x":[1]}})";
const std::string markup_note =
    R"({"id":"3","title":"*bold* # h","content":"a\r\nb  \n\n- item","tags":["t1","t2","t3"],)"
    R"("entities":["e"],"connections":["k"],"summary":"","source":"text","created_at":"c","updated_at":"u"})";

// `notes` is the JSON input, and `want` is the exact expected file content.
struct Doc {
  const char* name;
  std::string notes;
  std::string want;
};

class MarkdownDocument : public Export, public testing::WithParamInterface<Doc> {};

// The reported size must equal the byte count of the expected text, not just the file content.
TEST_P(MarkdownDocument, ByteForByte) {
  auto result = export_notes("markdown", GetParam().notes, home_, at(fixed_time));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(result->path), GetParam().want);
  EXPECT_EQ(result->size, GetParam().want.size());
}

// Per note, the layout is the "## title" line, a "*Created: …*" line, a blank line, the content, a
// blank line, each non-empty list as a "**Name:** a, b" paragraph, then "---". Empty content still
// yields its blank lines. A list holding one empty string counts as non-empty, so one_empty_tag
// prints "**Tags:** ". Titles and content are not escaped.
INSTANTIATE_TEST_SUITE_P(
    Export, MarkdownDocument,
    testing::Values(
        Doc{"no_notes", "[]", "# Quorvanel Export\n\n"},
        Doc{"entities_only", "[" + plan_note + "]",
            "# Quorvanel Export\n\n"
            "## Plan\n*Created: 2024-03-05T08:09:10.123Z*\n\nBody\n\n**Entities:** Ada, Bob\n\n---\n\n"},
        Doc{"empty_texts_and_odd_values", "[" + full_note + "]",
            "# Quorvanel Export\n\n"
            "## Two\nlines\n*Created: yesterday*\n\n\n\n**Tags:** , \n\n**Connections:** c1, c2\n\n---\n\n"},
        Doc{"array_order_and_markup_unescaped", "[" + markup_note + "," + plan_note + "]",
            "# Quorvanel Export\n\n"
            "## *bold* # h\n*Created: c*\n\na\r\nb  \n\n- item\n\n**Tags:** t1, t2, t3\n\n**Entities:** e\n\n"
            "**Connections:** k\n\n---\n\n"
            "## Plan\n*Created: 2024-03-05T08:09:10.123Z*\n\nBody\n\n**Entities:** Ada, Bob\n\n---\n\n"},
        Doc{"one_empty_tag", R"([{"id":"","title":"","content":"","tags":[""],"entities":[],"connections":[],)"
                             R"("summary":"","source":"","created_at":"","updated_at":""}])",
            "# Quorvanel Export\n\n## \n*Created: *\n\n\n\n**Tags:** \n\n---\n\n"},
        Doc{"non_ascii", R"([{"id":"","title":"Caf\u00e9 \u4e2d\u6587","content":"\ud83d\ude00 ok",)"
                         R"("tags":["\u00fcber"],"entities":[],"connections":[],"summary":"","source":"",)"
                         R"("created_at":"","updated_at":""}])",
            "# Quorvanel Export\n\n## Caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87\n*Created: *\n\n\xF0\x9F\x98\x80 ok\n\n"
            "**Tags:** \xC3\xBC" "ber\n\n---\n\n"}),
    [](const testing::TestParamInfo<Doc>& info) { return std::string(info.param.name); });

class JsonDocument : public Export, public testing::WithParamInterface<Doc> {};

// Same check as the Markdown suite, for the JSON format.
TEST_P(JsonDocument, ByteForByte) {
  auto result = export_notes("json", GetParam().notes, home_, at(fixed_time));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(result->path), GetParam().want);
  EXPECT_EQ(result->size, GetParam().want.size());
}

INSTANTIATE_TEST_SUITE_P(
    Export, JsonDocument,
    testing::Values(
        Doc{"no_notes", " [ ] ", "[]"},
        Doc{"missing_image_and_unknown_member", "[" + plan_note + "," + full_note + "]",
            "[\n"
            "  {\n"
            "    \"id\": \"1\",\n"
            "    \"title\": \"Plan\",\n"
            "    \"content\": \"Body\",\n"
            "    \"tags\": [],\n"
            "    \"entities\": [\n"
            "      \"Ada\",\n"
            "      \"Bob\"\n"
            "    ],\n"
            "    \"connections\": [],\n"
            "    \"summary\": \"s\",\n"
            "    \"source\": \"text\",\n"
            "    \"image\": \"\",\n"
            "    \"created_at\": \"2024-03-05T08:09:10.123Z\",\n"
            "    \"updated_at\": \"u\"\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"2\",\n"
            "    \"title\": \"Two\\nlines\",\n"
            "    \"content\": \"\",\n"
            "    \"tags\": [\n"
            "      \"\",\n"
            "      \"\"\n"
            "    ],\n"
            "    \"entities\": [],\n"
            "    \"connections\": [\n"
            "      \"c1\",\n"
            "      \"c2\"\n"
            "    ],\n"
            "    \"summary\": \"\",\n"
            "    \"source\": \"screenshot\",\n"
            "    \"image\": \"/p/i.png\",\n"
            "    \"created_at\": \"yesterday\",\n"
            "    \"updated_at\": \"u\"\n"
            "  }\n"
            "]"},
        Doc{"escapes_rewritten", R"([["\u0069d","T\u00e9\/\"\u001B","",[],[],[],"","","","",""]])",
            "[\n  {\n    \"id\": \"id\",\n    \"title\": \"T\xC3\xA9/\\\"\\u001b\",\n    \"content\": \"\",\n"
            "    \"tags\": [],\n    \"entities\": [],\n    \"connections\": [],\n    \"summary\": \"\",\n"
            "    \"source\": \"\",\n    \"image\": \"\",\n    \"created_at\": \"\",\n    \"updated_at\": \"\"\n  }\n]"}),
    [](const testing::TestParamInfo<Doc>& info) { return std::string(info.param.name); });

// The Markdown file holds only the 18-character title line and its two newlines, 20 bytes in all.
// The JSON file is just "[]", 2 bytes. The extensions differ, so neither name needs a number.
TEST_F(Export, EmptyListGivesTheSmallestFiles) {
  auto md = export_notes("markdown", "[]", home_, at(fixed_time));
  ASSERT_TRUE(md) << md.error();
  EXPECT_EQ(md->path, (exports() / (std::string("quorvanel_export_") + fixed_stamp + ".md")).string());
  EXPECT_EQ(md->size, 20u);
  auto json = export_notes("json", "[]", home_, at(fixed_time));
  ASSERT_TRUE(json) << json.error();
  EXPECT_EQ(json->path, (exports() / (std::string("quorvanel_export_") + fixed_stamp + ".json")).string());
  EXPECT_EQ(json->size, 2u);
  EXPECT_EQ(read_file(json->path), "[]");
  // A Markdown and a JSON export in one second lie side by side.
  EXPECT_EQ(listing(), (std::vector<std::string>{std::string("quorvanel_export_") + fixed_stamp + ".json",
                                                 std::string("quorvanel_export_") + fixed_stamp + ".md"}));
}

// Uses the real clock. The stamp sits after the 17-character name prefix. Fixed-width digits sort
// as strings in time order, so a string comparison bounds the stamp between the clock readings
// taken before and after.
TEST_F(Export, StampIsTheLocalTimeOfTheCall) {
  const auto before = std::chrono::system_clock::now();
  auto result = export_notes("json", "[]", home_);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(result) << result.error();
  const std::string name = fs::path(result->path).filename().string();
  ASSERT_TRUE(std::regex_match(name, std::regex(R"(quorvanel_export_\d{8}_\d{6}\.json)"))) << name;
  const std::string stamp = name.substr(17, 15);
  EXPECT_LE(qv::exporter::export_stamp(before), stamp);
  EXPECT_GE(qv::exporter::export_stamp(after), stamp);
}

struct Stamp {
  const char* tz;
  std::time_t time;
  int millis;
  const char* want;
};

// Not derived from Export, so each case sets its own TZ.
class ExportStamp : public testing::TestWithParam<Stamp> {};

// Milliseconds are dropped: 999 ms past fixed_time gives the same stamp. Under POSIX TZ rules,
// "JST-9" is nine hours east, giving 07:13:20 on the next day. "XYZ+5" is five hours west, giving
// 17:13:20.
TEST_P(ExportStamp, FifteenCharacters) {
  Env tz("TZ", GetParam().tz);
  tzset();
  const auto time = std::chrono::system_clock::from_time_t(GetParam().time) + std::chrono::milliseconds(GetParam().millis);
  EXPECT_EQ(qv::exporter::export_stamp(time), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportStamp,
                         testing::Values(Stamp{"UTC0", fixed_time, 0, fixed_stamp},
                                         Stamp{"UTC0", fixed_time, 999, fixed_stamp},
                                         Stamp{"JST-9", fixed_time, 0, "20231115_071320"},
                                         Stamp{"XYZ+5", fixed_time, 0, "20231114_171320"},
                                         Stamp{"UTC0", 0, 0, "19700101_000000"},
                                         Stamp{"UTC0", 951'782'400, 0, "20000229_000000"}));

// Only the exact names "json" and "markdown" are accepted. Other letter cases, short forms and
// padding are all rejected.
class UnsupportedFormat : public Export, public testing::WithParamInterface<std::string> {};

// The folder already exists when the format is refused, yet no file is left in it.
TEST_P(UnsupportedFormat, AfterTheFolderIsCreated) {
  auto result = export_notes(GetParam(), "[]", home_, at(fixed_time));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Unsupported format: " + GetParam());
  EXPECT_TRUE(fs::is_directory(exports()));
  EXPECT_TRUE(listing().empty());
}

INSTANTIATE_TEST_SUITE_P(Export, UnsupportedFormat,
                         testing::Values("JSON", "Markdown", "md", "", "json ", " markdown", "txt"));

// "md" would be refused as a format, but the parse error is reported first. Because the folder is
// never created, parsing comes before folder creation too. Empty input fails at column 0.
TEST_F(Export, ParseErrorsComeBeforeEverythingElse) {
  auto result = export_notes("md", "{", home_, at(fixed_time));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to parse notes: invalid type: map, expected a sequence at line 1 column 1");
  result = export_notes("json", "[{\"title\":\"a\",\"title\":\"b\"}]", home_, at(fixed_time));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to parse notes: duplicate field `title` at line 1 column 21");
  result = export_notes("markdown", "", home_, at(fixed_time));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to parse notes: EOF while parsing a value at line 1 column 0");
  EXPECT_FALSE(fs::exists(exports()));
}

// The first file has no number, and later ones put "_n" before the suffix. For example,
// export_name(2) gives "quorvanel_export_20231114_221320_2.json".
std::string export_name(int n, const char* suffix = ".json") {
  return std::string("quorvanel_export_") + fixed_stamp + (n > 1 ? "_" + std::to_string(n) : "") + suffix;
}

// Both exports use the same second, so the later one takes "_2" and both contents read back as
// their own inputs.
TEST_F(Export, TwoExportsInOneSecondEachKeepAFileOfTheirOwn) {
  auto earlier = export_notes("json", "[" + plan_note + "]", home_, at(fixed_time));
  ASSERT_TRUE(earlier) << earlier.error();
  auto later = export_notes("json", "[" + markup_note + "]", home_, at(fixed_time));
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(earlier->path, (exports() / export_name(1)).string());
  EXPECT_EQ(later->path, (exports() / export_name(2)).string());
  EXPECT_EQ(later->size, fs::file_size(later->path));
  EXPECT_EQ(listing(), (std::vector<std::string>{export_name(1), export_name(2)}));
  EXPECT_EQ(*qv::exporter::notes_from_json(read_file(earlier->path)),
            *qv::exporter::notes_from_json("[" + plan_note + "]"));
  EXPECT_EQ(*qv::exporter::notes_from_json(read_file(later->path)),
            *qv::exporter::notes_from_json("[" + markup_note + "]"));
}

// Both a directory holding name 1 and a user file holding name 2 are skipped untouched, and the
// export takes name 3.
TEST_F(Export, WhateverHoldsTheNameIsLeftAlone) {
  fs::create_directories(exports() / export_name(1));
  write_file(exports() / export_name(2), "the user's own file");
  auto result = export_notes("json", "[]", home_, at(fixed_time));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->path, (exports() / export_name(3)).string());
  EXPECT_TRUE(fs::is_directory(exports() / export_name(1)));
  EXPECT_EQ(read_file(exports() / export_name(2)), "the user's own file");
  EXPECT_EQ(read_file(result->path), "[]");
}

// Two writers each make 25 exports with the same stamp, while a reader keeps reading the first
// name. A non-empty read that matches neither whole document counts as torn. An empty read is not
// counted.
TEST_F(Export, OverlappingExportsEachWriteAWholeFileOfTheirOwn) {
  // Large enough that a write takes many system calls' worth of bytes.
  std::string big_a = "[", big_b = "[";
  for (int i = 0; i < 200; ++i) {
    big_a += (i ? "," : "") + plan_note;
    big_b += (i ? "," : "") + markup_note;
  }
  big_a += "]";
  big_b += "]";
  // The whole documents each writer's file must equal, byte for byte.
  const std::string doc_a = qv::exporter::json_document(*qv::exporter::notes_from_json(big_a));
  const std::string doc_b = qv::exporter::json_document(*qv::exporter::notes_from_json(big_b));
  const fs::path first = exports() / export_name(1);

  constexpr int per_writer = 25;
  std::atomic<bool> done{false};
  // Atomic because several threads increment or read these counters at once.
  std::atomic<int> failures{0};
  std::atomic<int> torn{0};
  const auto writer = [&](const std::string& notes) {
    for (int i = 0; i < per_writer; ++i) {
      if (!export_notes("json", notes, home_, at(fixed_time))) ++failures;
    }
  };
  std::thread reader([&] {
    while (!done) {
      const std::string seen = read_file(first);
      if (!seen.empty() && seen != doc_a && seen != doc_b) ++torn;
    }
  });
  // Each thread receives its own copy of the notes text.
  std::thread a(writer, big_a), b(writer, big_b);
  a.join();
  b.join();
  done = true;
  reader.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  std::vector<std::string> expected;
  // listing() sorts names as strings, so the expected names are sorted the same way; "_10" comes
  // before "_2".
  for (int n = 1; n <= 2 * per_writer; ++n) expected.push_back(export_name(n));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(), expected);
  int of_a = 0;
  for (const std::string& name : listing()) {
    const std::string content = read_file(exports() / name);
    EXPECT_TRUE(content == doc_a || content == doc_b) << name;
    of_a += content == doc_a;
  }
  // Exactly half of the 50 files hold writer a's document, so no export was lost or written twice.
  EXPECT_EQ(of_a, per_writer);
}

// Mixes all three object notes with an array-form note holding NUL, control characters, a quote, a
// backslash, a tab, non-ASCII text and duplicate tags. The written file must parse back to equal
// notes.
TEST_F(Export, JsonFileReadsBackAsTheSameNotes) {
  const std::string input = "[" + plan_note + "," + full_note + "," + markup_note +
                            R"(,["\u00e9\ud83d\ude00","\u0000\u001f\"\\","x\ty",["a","a",""],[],["z"],"","",)"
                            R"("C:\\img.png","c","u"]])";
  auto result = export_notes("json", input, home_, at(fixed_time));
  ASSERT_TRUE(result) << result.error();
  const std::string file = read_file(result->path);
  EXPECT_EQ(file.find("\\u00e9"), std::string::npos);  // non-ASCII is written as itself
  EXPECT_NE(file.find("\xC3\xA9\xF0\x9F\x98\x80"), std::string::npos);
  auto back = qv::exporter::notes_from_json(file);
  ASSERT_TRUE(back) << back.error();
  auto original = qv::exporter::notes_from_json(input);
  ASSERT_TRUE(original) << original.error();
  EXPECT_EQ(*back, *original);
}

// Three missing levels above the exports folder are all created.
TEST_F(Export, MissingParentFoldersAreCreated) {
  point_home_at(root_ / "a" / "b" / "c");
  auto result = export_notes("json", "[]", home_, at(fixed_time));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->path, (root_ / "a/b/c/QuorvanelExports" / (std::string("quorvanel_export_") + fixed_stamp + ".json")).string());
  EXPECT_EQ(read_file(result->path), "[]");
}

// The home path contains a byte that is not valid UTF-8. The file is created under the real bytes,
// but the reported path carries a replacement sequence in its place.
TEST_F(Export, PathWithIllFormedUtf8IsWrittenAsReplacement) {
  const fs::path odd = root_ / "h\xFF";
  point_home_at(odd);
  auto result = export_notes("json", "[]", home_, at(fixed_time));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->path, (root_ / "h\xEF\xBF\xBD/QuorvanelExports").string() + "/quorvanel_export_" + fixed_stamp + ".json");
  EXPECT_TRUE(fs::exists(odd / "QuorvanelExports" / (std::string("quorvanel_export_") + fixed_stamp + ".json")));
}

struct Broken {
  const char* name;
  std::string want;
};

// The obstacle is chosen by case name, so these names must match the instantiation below.
class FileSystemFailure : public Export, public testing::WithParamInterface<Broken> {
 protected:
  // Puts the obstacle in place for the named case.
  void arrange() {
    const std::string name = GetParam().name;
    if (name == "file_where_the_folder_goes") {
      // A regular file takes the exports folder's path, so creating the folder fails with "File
      // exists".
      write_file(exports(), "x");
    } else if (name == "home_inside_a_file") {
      // The home folder lies under a regular file, so the path cannot be created and fails with
      // "Not a directory".
      write_file(root_ / "plain", "x");
      point_home_at(root_ / "plain" / "home");
    }
  }
};

// The message is a fixed prefix, then the system's text, then "(os error N)".
TEST_P(FileSystemFailure, CauseCarriesTheSystemText) {
  arrange();
  auto result = export_notes("json", "[" + plan_note + "]", home_, at(fixed_time));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().want);
  // Nothing half-written and no temporary file is left behind.
  if (fs::is_directory(exports())) {
    for (const std::string& entry : listing()) EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, FileSystemFailure,
    testing::Values(Broken{"file_where_the_folder_goes", "Failed to create export dir: File exists (os error 17)"},
                    Broken{"home_inside_a_file", "Failed to create export dir: Not a directory (os error 20)"}),
    [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

// Permission bits would not stop root. A file-size limit does, and it cuts the second, larger
// document mid-write.
TEST_F(Export, WriteFailingHalfwayKeepsThePreviousFile) {
  auto first = export_notes("json", "[" + plan_note + "]", home_, at(fixed_time));
  ASSERT_TRUE(first) << first.error();
  const std::string before = read_file(first->path);

  // A file-size limit stops the write after 100 bytes, whoever runs the test.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto second = export_notes("json", "[" + full_note + "," + markup_note + "]", home_, at(fixed_time));
  // The limit and the handler are restored before any assertion. A failing ASSERT cannot then
  // leave the process limited.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Failed to write export file: File too large (os error 27)");
  EXPECT_EQ(read_file(first->path), before);
  // Only the first file remains. The failed export left neither a numbered file nor a temporary
  // one.
  EXPECT_EQ(listing(), std::vector<std::string>{std::string("quorvanel_export_") + fixed_stamp + ".json"});
}

// The size is printed as the full unsigned 64-bit maximum. Backslashes and quotes in the path are
// escaped, and non-ASCII stays raw.
TEST(ExportTexts, WriteErrorAndResult) {
  EXPECT_EQ(qv::exporter::export_write_error(std::error_code(ENOSPC, std::system_category())),
            "Failed to write export file: No space left on device (os error 28)");
  EXPECT_EQ(qv::exporter::export_result_to_json(ExportResult{"/home/u/QuorvanelExports/x.md", 20}),
            R"({"path":"/home/u/QuorvanelExports/x.md","size":20})");
  EXPECT_EQ(qv::exporter::export_result_to_json(
                ExportResult{"C:\\Users\\Me\\QuorvanelExports\\quorvanel_export_20240101_000000.json", 18446744073709551615ULL}),
            R"({"path":"C:\\Users\\Me\\QuorvanelExports\\quorvanel_export_20240101_000000.json",)"
            R"("size":18446744073709551615})");
  EXPECT_EQ(qv::exporter::export_result_to_json(ExportResult{"/h/\"q\"/\xC3\xA9", 0}),
            "{\"path\":\"/h/\\\"q\\\"/\xC3\xA9\",\"size\":0}");
}

// Without a home folder the export writes nothing, but the notes are still read first.
TEST(HomeFolder, NoneGivesCannotFindHomeDirectory) {
  // Even with an empty home path the notes are parsed first, so "[1]" fails parsing. Only valid
  // notes reach the home check.
  auto bad = export_notes("json", "[1]", fs::path());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Failed to parse notes: invalid type: integer `1`, expected struct Note at line 1 column 2");
  auto none = export_notes("json", "[]", fs::path());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Cannot find home directory");
}

}  // namespace
