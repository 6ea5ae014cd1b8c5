// The desktop backend's rules that need no display: GDK button events as tray events,
// what counts as the program's own origin, and where a download lands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/gtk/tray_icon.hpp"
#include "platform/gtk/web_context.hpp"
#include "tests/support/temp_folder.hpp"

namespace qv::gtk {
namespace {

struct TrayCase {
  const char* name;
  GdkEventType type;
  guint button;
  bool mapped;
  shell::TrayEventKind kind;
  shell::MouseButton mouse;
  shell::ButtonState state;
};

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
    ASSERT_EQ(event.has_value(), c.mapped);
    if (!c.mapped) continue;
    EXPECT_EQ(event->kind, c.kind);
    EXPECT_EQ(event->button, c.mouse);
    EXPECT_EQ(event->state, c.state);
  }
}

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

class DownloadDestination : public ::testing::Test {
 protected:
  void touch(const std::string& name) { folder_.write(name, "x"); }
  std::string destination(std::string_view suggested) {
    return download_destination(folder_.path(), suggested).filename().string();
  }
  qv::test::TempFolder folder_{"qv-downloads"};
};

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

}  // namespace
}  // namespace qv::gtk
