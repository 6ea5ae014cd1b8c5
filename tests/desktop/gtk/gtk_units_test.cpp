// The desktop backend's rules that need no display: GDK button events as tray events,
// what counts as the program's own origin, who the bridge path serves, where a download
// lands, and answers in ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/gtk/ascii_json.hpp"
#include "platform/gtk/bridge_request.hpp"
#include "platform/gtk/tray_icon.hpp"
#include "platform/gtk/web_context.hpp"
#include "tests/support/temp_folder.hpp"

namespace qv::gtk {
namespace {

// One row of the tray table. `mapped` says whether tray_event_for should give an event at all;
// kind, mouse and state are compared only when it does, so unmapped rows carry filler values.
struct TrayCase {
  const char* name;
  GdkEventType type;
  guint button;
  bool mapped;
  shell::TrayEventKind kind;
  shell::MouseButton mouse;
  shell::ButtonState state;
};

// Buttons 1, 2 and 3 are left, middle and right, and press or release gives down or up.
// GDK_2BUTTON_PRESS is a left double click with state down. A triple click, button 8 and a
// non-button event give no event.
TEST(TrayEventFor, MapsPressesReleasesAndDoubleClicks) {
  using K = shell::TrayEventKind;
  using B = shell::MouseButton;
  using S = shell::ButtonState;
  const TrayCase cases[] = {
      {"left press", GDK_BUTTON_PRESS, 1, true, K::click, B::left, S::down},
      {"left release", GDK_BUTTON_RELEASE, 1, true, K::click, B::left, S::up},
      {"middle release", GDK_BUTTON_RELEASE, 2, true, K::click, B::middle, S::up},
      {"right press", GDK_BUTTON_PRESS, 3, true, K::click, B::right, S::down},
      {"right release", GDK_BUTTON_RELEASE, 3, true, K::click, B::right, S::up},
      {"double click", GDK_2BUTTON_PRESS, 1, true, K::double_click, B::left, S::down},
      {"triple click", GDK_3BUTTON_PRESS, 1, false, K::click, B::left, S::up},
      {"back button", GDK_BUTTON_RELEASE, 8, false, K::click, B::left, S::up},
      {"not a button event", GDK_ENTER_NOTIFY, 1, false, K::click, B::left, S::up},
  };
  for (const TrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto event = tray_event_for(c.type, c.button);
    // This is ASSERT rather than EXPECT, so a mismatch ends the whole test and later rows go
    // unchecked. It also means `event` is never dereferenced when it is empty.
    ASSERT_EQ(event.has_value(), c.mapped);
    if (!c.mapped) continue;
    EXPECT_EQ(event->kind, c.kind);
    EXPECT_EQ(event->button, c.mouse);
    EXPECT_EQ(event->state, c.state);
  }
}

// Only the quorvanel scheme with host exactly "localhost" counts, followed by nothing, "/" or "?".
// A blob: URL wrapping that origin counts too. Look-alike hosts such as "localhostx", other
// schemes, file:, about:blank and the empty string do not.
TEST(IsOwnOrigin, AcceptsOnlyOurSchemeAndHost) {
  const std::pair<const char*, bool> cases[] = {
      {"quorvanel://localhost/index.html", true},
      {"quorvanel://localhost", true},
      {"quorvanel://localhost/", true},
      {"quorvanel://localhost?x=1", true},
      {"blob:quorvanel://localhost/0b8f-11", true},
      {"quorvanel://localhost.evil.example/index.html", false},
      {"quorvanel://localhostx/", false},
      {"quorvanel://other/index.html", false},
      {"https://localhost/index.html", false},
      {"blob:https://example.com/0b8f", false},
      {"file:///home/user/note.md", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, own] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(is_own_origin(uri), own);
  }
}

TEST(JudgeBridgeRequest, ServesOnlyOurPageInOurWindowByPost) {
  using V = BridgeVerdict;
  struct Case {
    const char* name;
    BridgeCaller caller;
    V verdict;
  };
  const std::string_view page = "quorvanel://localhost/index.html";
  const Case cases[] = {
      {"our page, no Origin", {true, page, "POST", std::nullopt}, V::serve},
      {"our page, our Origin", {true, page, "POST", "quorvanel://localhost"}, V::serve},
      {"our page at another address of our origin", {true, "quorvanel://localhost/?view=graph", "POST", {}}, V::serve},
      {"a view that is not one of our windows'", {false, page, "POST", std::nullopt}, V::refuse_caller},
      {"our window on another page", {true, "https://example.com/", "POST", std::nullopt}, V::refuse_caller},
      {"our window on a look-alike host", {true, "quorvanel://localhost.evil/", "POST", {}}, V::refuse_caller},
      {"our window with no page", {true, "", "POST", std::nullopt}, V::refuse_caller},
      {"an opaque frame (sandboxed)", {true, page, "POST", "null"}, V::refuse_caller},
      {"another origin's frame", {true, page, "POST", "https://example.com"}, V::refuse_caller},
      {"an empty Origin", {true, page, "POST", ""}, V::refuse_caller},
      {"our Origin with a path", {true, page, "POST", "quorvanel://localhost/"}, V::refuse_caller},
      {"GET is no call, and no asset", {true, page, "GET", std::nullopt}, V::refuse_method},
      {"PUT", {true, page, "PUT", std::nullopt}, V::refuse_method},
      {"post in lower case", {true, page, "post", std::nullopt}, V::refuse_method},
      {"a stranger's GET is refused as a stranger", {false, page, "GET", std::nullopt}, V::refuse_caller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(judge_bridge_request(c.caller), c.verdict);
  }
}

// Each test gets a fresh temporary folder. touch writes "x" so the name counts as taken, and
// destination returns only the chosen file name.
class DownloadDestination : public ::testing::Test {
 protected:
  void touch(const std::string& name) { folder_.write(name, "x"); }
  std::string destination(std::string_view suggested) {
    return download_destination(folder_.path(), suggested).filename().string();
  }
  qv::test::TempFolder folder_{"qv-downloads"};
};

// The number goes before the last extension, so "archive.tar.gz" becomes "archive.tar (1).gz". A
// name with no extension, or with only a leading dot, gets it at the end, as in ".profile (1)".
// The count climbs to the first free number: with "note.md" and "note (1).md" taken, the answer is
// "note (2).md".
TEST_F(DownloadDestination, KeepsAFreeNameAndNumbersATakenOne) {
  EXPECT_EQ(destination("note.md"), "note.md");
  touch("note.md");
  EXPECT_EQ(destination("note.md"), "note (1).md");
  touch("note (1).md");
  EXPECT_EQ(destination("note.md"), "note (2).md");
  touch("README");
  EXPECT_EQ(destination("README"), "README (1)");
  touch(".profile");
  EXPECT_EQ(destination(".profile"), ".profile (1)");
  touch("archive.tar.gz");
  EXPECT_EQ(destination("archive.tar.gz"), "archive.tar (1).gz");
}

// Only the last component survives, splitting on "/" or "\", so the parent is always the folder. A
// suggestion that leaves no usable name ("", "." or "..") becomes "download".
TEST_F(DownloadDestination, StaysInTheFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"../../etc/passwd", "passwd"}, {"a/b/c.md", "c.md"}, {"..", "download"},
      {".", "download"},              {"", "download"},     {"dir\\name.md", "name.md"},
  };
  for (const auto& [suggested, expected] : cases) {
    SCOPED_TRACE(suggested);
    auto path = download_destination(folder_.path(), suggested);
    EXPECT_EQ(path.parent_path(), folder_.path());
    EXPECT_EQ(path.filename().string(), expected);
  }
}

struct AsciiCase {
  const char* name;
  std::string text;
  std::string ascii;
};

// Parameterised over AsciiCase; each case's name becomes the test's suffix.
class AsciiJson : public testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiJson, EscapesEveryCharacterBeyondAsciiAndKeepsTheValue) {
  const AsciiCase& c = GetParam();
  std::string ascii = ascii_json(c.text);
  EXPECT_EQ(ascii, c.ascii);
  for (char byte : ascii) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
  // The escaped text reads as the same value (ill-formed input as U+FFFD).
  auto original = nlohmann::json::parse(c.text, nullptr, false);
  // With exceptions off, nlohmann gives a discarded value for input it rejects, such as the
  // ill_formed case. That case is then checked only against its expected text.
  if (!original.is_discarded()) {
    EXPECT_EQ(nlohmann::json::parse(ascii), original);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AsciiJson,
    testing::Values(AsciiCase{"ascii", R"({"a":"plain \"text\"","n":[1,2.5,null]})",
                              R"({"a":"plain \"text\"","n":[1,2.5,null]})"},
                    AsciiCase{"two_bytes", "[\"caf\xC3\xA9 na\xC3\xAFve\"]", R"(["caf\u00e9 na\u00efve"])"},
                    AsciiCase{"three_bytes", "[\"\xE4\xB8\xAD\xE6\x96\x87\xE2\x82\xAC\"]", R"(["\u4e2d\u6587\u20ac"])"},
                    AsciiCase{"four_bytes", "[\"a\xF0\x9F\x98\x80" "b\xF4\x8F\xBF\xBF\"]",
                              R"(["a\ud83d\ude00b\udbff\udfff"])"},
                    AsciiCase{"long_runs", "[\"" + std::string(37, 'x') + "\xC3\xA9" + std::string(21, 'y') + "\"]",
                              "[\"" + std::string(37, 'x') + "\\u00e9" + std::string(21, 'y') + "\"]"},
                    AsciiCase{"ill_formed", "[\"a\xC3\xE2\x82z\xFF\"]", R"(["a\ufffd\ufffdz\ufffd"])"}),
    [](const testing::TestParamInfo<AsciiCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::gtk
