// The shell's built-in "app" and "path" services as every backend has them, called
// through the real permission table; the built-in names without a service answer
// "Command {} not found".
#include "platform/shell/builtins/builtins.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/app_context.hpp"
#include "tests/support/calls.hpp"

namespace {

using namespace qv::shell;
using qv::test::call;
using qv::test::ok;
using qv::test::rejected;

// Builds the real configuration context with an empty asset table, so only built-ins and
// permissions decide the answers. The given data and home folders are what the path cases expect.
// A function that returns a value cannot use ASSERT, so failures are recorded with EXPECT and
// value() is still called.
std::unique_ptr<Application> app_with_real_context() {
  auto context = qv::config::build_app_context(EmbeddedAssets({}, {}));
  EXPECT_TRUE(context.ok());
  Builder builder;
  builder.paths(ShellPaths{"/data/com.quorvanel.app", "/home/someone"});
  auto app = builder.build(std::move(context).value());
  EXPECT_TRUE(app.ok());
  return std::move(app).value();
}

// expected is the whole Answer: the ok flag and the payload text the page would receive.
struct BuiltinCase {
  std::string name;
  std::string command;
  Json args;
  Answer expected;
};

class Builtins : public ::testing::TestWithParam<BuiltinCase> {};

// Each case gets a fresh application, so a listener registered in one case cannot affect another.
TEST_P(Builtins, Answer) {
  auto app = app_with_real_context();
  const BuiltinCase& c = GetParam();
  EXPECT_EQ(call(*app, c.command, c.args), c.expected);
}

// Values come from the real configuration. bundle_type answers null. A missing argument and an
// ungranted command give different rejection texts, and both texts name the full command.
INSTANTIATE_TEST_SUITE_P(
    App, Builtins,
    ::testing::Values(
        BuiltinCase{"version", "plugin:app|version", Json::object(), ok("1.0.0")},
        BuiltinCase{"name", "plugin:app|name", Json::object(), ok("Quorvanel")},
        BuiltinCase{"identifier", "plugin:app|identifier", Json::object(), ok("com.quorvanel.app")},
        BuiltinCase{"shell_version", "plugin:app|shell_version", Json::object(), ok(std::string(SHELL_VERSION))},
        BuiltinCase{"bundle_type", "plugin:app|bundle_type", Json::object(), ok(nullptr)},
        BuiltinCase{"multiple_windows", "plugin:app|supports_multiple_windows", Json::object(), ok(true)},
        BuiltinCase{"register_listener", "plugin:app|register_listener", Json{{"event", "x"}, {"handler", 1}}, ok(nullptr)},
        BuiltinCase{"remove_listener_needs_event", "plugin:app|remove_listener", Json::object(),
                    rejected("Missing argument 'event' for command plugin:app|remove_listener")},
        BuiltinCase{"not_granted_app_command", "plugin:app|app_hide", Json::object(),
                    rejected("Command plugin:app|app_hide not allowed by ACL")}),
    [](const auto& info) { return info.param.name; });

// In these cases directory 14 gives the data folder and 21 the home folder, and an unknown number
// is rejected. Paths are treated as text: ".." removes the component before it. resolve restarts
// at an absolute argument. normalize keeps a trailing slash and turns "" into ".". extname takes
// the part after the last dot. basename strips ext with or without its dot.
INSTANTIATE_TEST_SUITE_P(
    Path, Builtins,
    ::testing::Values(
        BuiltinCase{"app_data", "plugin:path|resolve_directory", Json{{"directory", 14}}, ok("/data/com.quorvanel.app")},
        BuiltinCase{"home_with_path", "plugin:path|resolve_directory", Json{{"directory", 21}, {"path", "a/../b"}},
                    ok("/home/someone/b")},
        BuiltinCase{"unknown_folder", "plugin:path|resolve_directory", Json{{"directory", 99}},
                    rejected("This folder is not known on this system")},
        BuiltinCase{"join", "plugin:path|join", Json{{"paths", {"/a", "b/", "./c", "../d"}}}, ok("/a/b/d")},
        BuiltinCase{"join_not_strings", "plugin:path|join", Json{{"paths", {1}}},
                    rejected("Invalid argument 'paths' for command plugin:path|join: expected an array of strings")},
        BuiltinCase{"resolve_absolute", "plugin:path|resolve", Json{{"paths", {"x", "/abs", "y"}}}, ok("/abs/y")},
        BuiltinCase{"normalize", "plugin:path|normalize", Json{{"path", "/a//b/./c/.."}}, ok("/a/b/")},
        BuiltinCase{"normalize_empty", "plugin:path|normalize", Json{{"path", ""}}, ok(".")},
        BuiltinCase{"dirname", "plugin:path|dirname", Json{{"path", "/a/b/c.txt"}}, ok("/a/b")},
        BuiltinCase{"dirname_none", "plugin:path|dirname", Json{{"path", "c.txt"}},
                    rejected("The path has no parent folder")},
        BuiltinCase{"extname", "plugin:path|extname", Json{{"path", "/a/b.tar.gz"}}, ok("gz")},
        BuiltinCase{"extname_none", "plugin:path|extname", Json{{"path", "/a/b"}}, rejected("The path has no extension")},
        BuiltinCase{"basename", "plugin:path|basename", Json{{"path", "/a/photo.png"}}, ok("photo.png")},
        BuiltinCase{"basename_ext", "plugin:path|basename", Json{{"path", "/a/photo.png"}, {"ext", "png"}}, ok("photo")},
        BuiltinCase{"basename_dot_ext", "plugin:path|basename", Json{{"path", "/a/photo.png"}, {"ext", ".png"}}, ok("photo")},
        BuiltinCase{"is_absolute", "plugin:path|is_absolute", Json{{"path", "/a"}}, ok(true)},
        BuiltinCase{"is_relative", "plugin:path|is_absolute", Json{{"path", "a"}}, ok(false)}),
    [](const auto& info) { return info.param.name; });

// A relative resolve starts from the process's working folder, read when the test runs.
TEST(Builtins, ResolveStartsFromTheWorkingFolder) {
  auto app = app_with_real_context();
  EXPECT_EQ(call(*app, "plugin:path|resolve", Json{{"paths", {"x"}}}),
            ok((std::filesystem::current_path() / "x").string()));
}

// These names are granted in the real table but have no service behind them, so the answer is "not
// found" rather than an ACL refusal.
TEST(Builtins, GrantedBuiltinNamesWithoutAServiceAreNotFound) {
  auto app = app_with_real_context();
  for (const char* name : {"plugin:event|listen", "plugin:webview|webview_size", "plugin:image|new",
                           "plugin:resources|close", "plugin:menu|popup", "plugin:tray|set_tooltip"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(*app, name), rejected(std::string("Command ") + name + " not found"));
  }
}

}  // namespace
