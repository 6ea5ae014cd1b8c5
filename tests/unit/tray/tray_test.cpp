// The setup hook and the tray handler on the recording test backend: which events show and
// focus the window "main", what the hook hands the backend, and the failure line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/tray.hpp"
#include "tests/support/fake_backend.hpp"

namespace qv::app {
namespace {

using shell::ButtonState;
using shell::MouseButton;
using shell::TrayEvent;
using shell::TrayEventKind;

// Each test builds a fresh application whose two paths both point at the system temporary
// directory; a failed build is recorded as a test failure.
std::unique_ptr<shell::Application> make_app() {
  shell::Builder builder;
  builder.paths({std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path()});
  auto app = builder.build(shell::ApplicationContext{});
  EXPECT_TRUE(app.ok());
  return std::move(app).value();
}

struct ClickCase {
  const char* name;
  TrayEvent event;
  bool shows;
};

TEST(OnTrayClick, OnlyTheReleaseOfTheLeftButtonShowsAndFocuses) {
  const ClickCase cases[] = {
      {"left release", {TrayEventKind::click, MouseButton::left, ButtonState::up}, true},
      {"left press", {TrayEventKind::click, MouseButton::left, ButtonState::down}, false},
      {"right release", {TrayEventKind::click, MouseButton::right, ButtonState::up}, false},
      {"right press", {TrayEventKind::click, MouseButton::right, ButtonState::down}, false},
      {"middle release", {TrayEventKind::click, MouseButton::middle, ButtonState::up}, false},
      {"double click", {TrayEventKind::double_click, MouseButton::left, ButtonState::up}, false},
      {"pointer enter", {TrayEventKind::enter, MouseButton::left, ButtonState::up}, false},
      {"pointer move", {TrayEventKind::move, MouseButton::left, ButtonState::up}, false},
      {"pointer leave", {TrayEventKind::leave, MouseButton::left, ButtonState::up}, false},
  };
  // Every case gets its own application and backend, so each log starts empty and holds only what
  // that one event caused.
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = make_app();
    test::FakeBackend backend;
    backend.body = [&](shell::Application& a) { on_tray_click(a, c.event); };
    app->run(backend);
    const std::vector<std::string> shown = {"show", "set_focus"};
    // The left release must log exactly "show" then "set_focus", in that order; every other event
    // must log nothing at all.
    EXPECT_EQ(backend.log, c.shows ? shown : std::vector<std::string>());
  }
}

TEST(OnTrayClick, DoesNothingWithoutTheWindowAndRepeatsWithoutHarm) {
  auto app = make_app();
  test::FakeBackend backend;
  const TrayEvent release{TrayEventKind::click, MouseButton::left, ButtonState::up};
  // With the window absent, the first release logs nothing. The next two releases each log the
  // full pair, giving four entries, so one click leaves no state that changes the next.
  backend.body = [&](shell::Application& a) {
    backend.has_main = false;
    on_tray_click(a, release);
    backend.has_main = true;
    on_tray_click(a, release);
    on_tray_click(a, release);
  };
  app->run(backend);
  EXPECT_EQ(backend.log, (std::vector<std::string>{"show", "set_focus", "show", "set_focus"}));
}

TEST(SetupTray, MakesOneIconWithTheTooltipAndTheClickHandler) {
  auto app = make_app();
  test::FakeBackend backend;
  backend.body = [&](shell::Application& a) {
    EXPECT_TRUE(setup_tray(a).ok());
    ASSERT_EQ(backend.icons.size(), 1u);
    EXPECT_EQ(backend.icons[0].tooltip, "Quorvanel");
    EXPECT_EQ(backend.icons[0].image.width, 2);
    // The handler given to the backend is the click rule.
    backend.tray_handler(a, {TrayEventKind::click, MouseButton::left, ButtonState::down});
    EXPECT_TRUE(backend.log.empty());
    backend.tray_handler(a, {TrayEventKind::click, MouseButton::left, ButtonState::up});
    EXPECT_EQ(backend.log, (std::vector<std::string>{"show", "set_focus"}));
  };
  app->run(backend);
}

TEST(SetupTray, TheCompiledInPictureIsA256SquareRgbaPng) {
  auto png = tray_icon_png();
  // The signature is 8 bytes and the IHDR chunk is 25 (4 length, 4 type, 13 data, 4 CRC), so at
  // least 33 bytes covers every offset read below, up to byte 28.
  ASSERT_GT(png.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  // Reads four bytes as a big-endian integer, which is how PNG stores them. Width sits at 16,
  // after the signature (8), chunk length (4) and chunk type (4); height follows at 20.
  auto be32 = [&](std::size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
  EXPECT_EQ(be32(16), 256);  // IHDR width
  EXPECT_EQ(be32(20), 256);  // IHDR height
  EXPECT_EQ(png[24], 8);     // bits per channel
  EXPECT_EQ(png[25], 6);     // colour type RGBA
  EXPECT_EQ(png[28], 0);     // not interlaced
}

// Standard error captured into a file while `body` runs.
std::string capture_stderr(const std::function<void()>& body) {
  // Flushing first keeps output already buffered before the call out of the capture.
  std::fflush(stderr);
  std::FILE* file = std::tmpfile();
  // Saves the original descriptor so standard error can be restored after the body runs.
  int saved = dup(fileno(stderr));
  dup2(fileno(file), fileno(stderr));
  body();
  // A second flush pushes the body's buffered writes into the file before the descriptor is
  // switched back.
  std::fflush(stderr);
  dup2(saved, fileno(stderr));
  close(saved);
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

TEST(SetupTray, AnUndecodablePictureWritesOneLineAndMakesNoIcon) {
  auto app = make_app();
  test::FakeBackend backend;
  std::string written;
  backend.body = [&](shell::Application& a) {
    // These nine bytes lack the PNG signature. Setup still reports success: the failure appears
    // only as one line on standard error, and no icon is made.
    static constexpr unsigned char garbage[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    written = capture_stderr([&] { EXPECT_TRUE(setup_tray_with(a, garbage).ok()); });
  };
  app->run(backend);
  EXPECT_EQ(written, "Failed to load tray icon: not a PNG image\n");
  EXPECT_TRUE(backend.icons.empty());
}

TEST(SetupTray, AFailedIconIsIgnored) {
  auto app = make_app();
  test::FakeBackend backend;
  // Even when the backend fails to make the icon, setup succeeds and writes nothing. The backend
  // still records the one attempted icon.
  backend.tray_fails = true;
  std::string written;
  backend.body = [&](shell::Application& a) { written = capture_stderr([&] { EXPECT_TRUE(setup_tray(a).ok()); }); };
  app->run(backend);
  EXPECT_EQ(backend.icons.size(), 1u);
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace qv::app
