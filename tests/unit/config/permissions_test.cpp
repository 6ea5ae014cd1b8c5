// The compiled-in permission table: 149 names with 195 entries, per group as listed, all
// alike (local, "capture" and "main", no web views, no scope), and the call gate over it
// with services under their real keys.
#include "config/permissions.hpp"

#include <gtest/gtest.h>

#include <map>

#include "config/app_context.hpp"
#include "platform/shell/gate.hpp"
#include "tests/support/calls.hpp"

namespace {

using namespace qv;
using qv::shell::Json;
using qv::test::call;
using qv::test::ok;
using qv::test::rejected;

// Builds the table anew for each caller. A failed build is recorded as a test failure before the
// value is taken.
shell::CommandPermissionTable table() {
  auto built = config::build_permission_table();
  EXPECT_TRUE(built.ok());
  return std::move(built).value();
}

std::string group_of(const std::string& name) {
  // "plugin:" + group + "|" + command
  return name.substr(7, name.find('|') - 7);
}

// Tallies names and grant entries twice, once over the whole table and once per group, then checks
// each group against a fixed pair.
TEST(PermissionTable, CountsPerGroup) {
  struct Count {
    std::size_t names = 0, entries = 0;
  };
  std::map<std::string, Count> counted;
  std::size_t names = 0, entries = 0;
  for (const auto& [name, grants] : table().allowed) {
    // Guards group_of, which would slice a name without the prefix at the wrong place.
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    // operator[] starts a zeroed Count the first time a group is seen.
    Count& c = counted[group_of(name)];
    ++c.names;
    c.entries += grants.size();
    ++names;
    entries += grants.size();
  }
  // The per-group pairs below add up to these totals: 149 names and 195 entries.
  EXPECT_EQ(names, 149u);
  EXPECT_EQ(entries, 195u);
  // Each pair is (names, entries). For example, "dialog" {3, 7} means three command names that
  // carry seven grants between them: message 3, open 2 and save 2.
  const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
      {"app", {8, 8}},       {"clipboard-manager", {2, 2}}, {"dialog", {3, 7}},   {"event", {4, 10}},
      {"fs", {10, 13}},      {"global-shortcut", {2, 2}},   {"image", {5, 5}},    {"menu", {22, 22}},
      {"notification", {16, 19}}, {"path", {8, 8}},         {"resources", {1, 1}}, {"shell", {1, 2}},
      {"sql", {4, 5}},       {"store", {14, 14}},           {"tray", {12, 12}},   {"webview", {4, 4}},
      {"window", {33, 61}},
  };
  // Comparing sizes first catches a group that is in the table but not in this list. The loop
  // below uses operator[], which would silently add a zeroed entry for an expected group the table
  // lacks.
  ASSERT_EQ(counted.size(), expected.size());
  for (const auto& [group, count] : expected) {
    SCOPED_TRACE(group);
    EXPECT_EQ(counted[group].names, count.first);
    EXPECT_EQ(counted[group].entries, count.second);
  }
}

// Compares the whole map of names holding more than one grant. Both an extra multi-grant name and
// a changed count therefore fail.
TEST(PermissionTable, NamesWithMoreThanOneEntry) {
  std::map<std::string, std::size_t> multi;
  for (const auto& [name, grants] : table().allowed)
    if (grants.size() > 1) multi[name] = grants.size();
  std::map<std::string, std::size_t> expected = {
      {"plugin:dialog|message", 3}, {"plugin:dialog|open", 2}, {"plugin:dialog|save", 2},
      {"plugin:event|emit", 3},     {"plugin:event|emit_to", 2}, {"plugin:event|listen", 3},
      {"plugin:event|unlisten", 2}, {"plugin:fs|exists", 2},   {"plugin:fs|mkdir", 2},
      {"plugin:fs|read_file", 2},   {"plugin:notification|is_permission_granted", 2},
      {"plugin:notification|notify", 2}, {"plugin:notification|request_permission", 2},
      {"plugin:shell|open", 2},     {"plugin:sql|select", 2},
  };
  // These 28 window queries carry two grants each. With five single-grant window names this gives
  // the 33 names and 61 entries listed above (28 × 2 + 5 = 61).
  for (const char* query : {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                            "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                            "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                            "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                            "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
                            "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"})
    expected[std::string("plugin:window|") + query] = 2;
  EXPECT_EQ(multi, expected);
}

// Every grant in the table has the same shape, so one check per grant covers all 195 entries.
TEST(PermissionTable, EveryEntryIsLocalForMainAndCaptureWithoutScope) {
  for (const auto& [name, grants] : table().allowed) {
    for (const shell::CommandGrant& g : grants) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(g.origin.local);
      // The labels compare as a vector, so order counts here: "capture" must come before "main".
      EXPECT_EQ(g.window_labels, (std::vector<std::string>{"capture", "main"}));
      EXPECT_TRUE(g.webview_labels.empty());
      EXPECT_FALSE(g.scope.has_value());
    }
  }
}

// Beyond the allowed names, the table holds no denials and no numbered scopes. Its one service
// scope, "fs", has empty allow and deny lists.
TEST(PermissionTable, DeniedAndScopesAndFlag) {
  const shell::CommandPermissionTable t = table();
  EXPECT_TRUE(t.denied.empty());
  EXPECT_TRUE(t.numbered_scopes.empty());
  ASSERT_EQ(t.service_scopes.size(), 1u);
  ASSERT_TRUE(t.service_scopes.contains("fs"));
  EXPECT_TRUE(t.service_scopes.at("fs").allow.empty());
  EXPECT_TRUE(t.service_scopes.at("fs").deny.empty());
  // The gate cases below still refuse an own command from a non-local page, while allowing it from
  // a local window outside the grant labels.
  EXPECT_FALSE(t.own_commands_checked);
}

TEST(PermissionTable, TheCommandsThePageCallsAreGranted) {
  const shell::CommandPermissionTable t = table();
  // Each of these names must be present in the allowed map.
  for (const char* name : {"plugin:sql|load", "plugin:sql|select", "plugin:sql|execute", "plugin:store|load",
                           "plugin:store|get", "plugin:store|set", "plugin:store|save", "plugin:dialog|open",
                           "plugin:app|shell_version", "plugin:window|set_focus", "plugin:path|resolve_directory"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(t.allowed.contains(name));
  }
  // Lookup is exact. A different letter case, a trailing space, a command not in the table and an
  // own command without the "plugin:" prefix are all absent.
  for (const char* name : {"plugin:fs|remove", "plugin:clipboard-manager|read_image", "plugin:sql|Execute",
                           "plugin:sql|execute ", "plugin:window|minimize", "get_app_version"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(t.allowed.contains(name));
  }
}

// Accepted forms include a closed bracket set, a negated set, a set beginning with ']', "**" and
// an escaped '*'. The rejected ones leave a bracket open or end on a lone backslash.
TEST(PermissionTable, GlobValidity) {
  for (const char* good : {"main", "capture", "side-*", "[ab]x", "[!a]", "[]]", "$HOME/**", "a\\*"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(config::valid_glob(good));
  }
  for (const char* bad : {"[", "main[", "[ab", "x\\"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(config::valid_glob(bad));
  }
}

// Records the commands it is given and answers with the count of grants the gate found.
class Recorder final : public shell::Service {
 public:
  // Holds a non-owning pointer. GateApp declares `seen` before `app`, so the log is destroyed
  // after the application that owns the recorders.
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  bool handle(std::string_view command, shell::Call& call, shell::Application&) override {
    log_->emplace_back(command);
    call.reply.resolve(Json{{"grants", call.grants.size()}});
    return true;
  }

 private:
  std::vector<std::string>* log_;
};

// Builds a full application from the app context. It registers recorders under eight service keys
// plus one own-command handler, and `seen` collects what reaches the services.
struct GateApp {
  std::vector<std::string> seen;
  std::unique_ptr<shell::Application> app;
  GateApp() {
    auto context = config::build_app_context(shell::EmbeddedAssets({}, {}));
    EXPECT_TRUE(context.ok());
    shell::Builder builder;
    builder.paths(shell::ShellPaths{"/nonexistent/data", "/nonexistent/home"});
    // "menu" is not registered here. That is why a granted menu command is answered "not found"
    // rather than refused.
    for (const char* key : {"global-shortcut", "sql", "store", "notification", "clipboard-manager", "dialog", "shell",
                            "fs"})
      builder.plugin(key, std::make_unique<Recorder>(&seen));
    // Answers only get_app_version and returns false for any other name, declining it.
    builder.invoke_handler([](shell::Call& call, shell::Application&) {
      if (call.name != "get_app_version") return false;
      call.reply.resolve("1.0.0");
      return true;
    });
    auto built = builder.build(std::move(context).value());
    EXPECT_TRUE(built.ok());
    app = std::move(built).value();
  }
};

// `name` becomes the test name through the lambda at the end of the instantiation.
struct GateCase {
  std::string name;
  std::string command;
  shell::CallOrigin origin;
  shell::Answer expected;
};

// main_page is local with the "main" labels. other_window is local, but its "preview" label is not
// among the grant labels. remote_page keeps the "main" labels but is not local.
const shell::CallOrigin main_page{"main", "main", true, "app://localhost/index.html"};
const shell::CallOrigin other_window{"preview", "preview", true, "app://localhost/index.html"};
const shell::CallOrigin remote_page{"main", "main", false, "https://example.com/"};

class GateOverTheTable : public ::testing::TestWithParam<GateCase> {};

// Each case builds its own GateApp, so nothing recorded carries over between cases.
TEST_P(GateOverTheTable, Answers) {
  GateApp g;
  EXPECT_EQ(call(*g.app, GetParam().command, Json::object(), GetParam().origin), GetParam().expected);
}

// The grant counts expected here match the table: sql|select has 2 entries and dialog|message has
// 3, while single-entry commands report 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, GateOverTheTable,
    ::testing::Values(
        GateCase{"sql_execute_runs", "plugin:sql|execute", main_page, ok(Json{{"grants", 1}})},
        GateCase{"sql_select_both_entries", "plugin:sql|select", main_page, ok(Json{{"grants", 2}})},
        GateCase{"dialog_message_three_entries", "plugin:dialog|message", main_page, ok(Json{{"grants", 3}})},
        GateCase{"capture_window_granted", "plugin:store|get", {"capture", "capture", true, ""}, ok(Json{{"grants", 1}})},
        GateCase{"fs_remove_refused", "plugin:fs|remove", main_page, rejected("Command plugin:fs|remove not allowed by ACL")},
        GateCase{"clipboard_read_image_refused", "plugin:clipboard-manager|read_image", main_page,
                 rejected("Command plugin:clipboard-manager|read_image not allowed by ACL")},
        GateCase{"other_window_service_refused", "plugin:sql|load", other_window,
                 rejected("Command plugin:sql|load not allowed by ACL")},
        GateCase{"other_window_own_command_runs", "get_app_version", other_window, ok("1.0.0")},
        GateCase{"remote_service_refused", "plugin:sql|load", remote_page,
                 rejected("Command plugin:sql|load not allowed by ACL")},
        GateCase{"remote_own_command_refused", "get_app_version", remote_page,
                 rejected("Command get_app_version not allowed by ACL")},
        GateCase{"own_command_local", "get_app_version", main_page, ok("1.0.0")},
        GateCase{"granted_builtin_without_service", "plugin:menu|popup", main_page,
                 rejected("Command plugin:menu|popup not found")}),
    [](const auto& info) { return info.param.name; });

// Three refused calls leave the log empty. A granted fs call, made with the helper's default
// origin, then shows the recorder does run and logs only the part after '|'.
TEST(GateOverTheTable, RefusedCallsNeverReachTheService) {
  GateApp g;
  call(*g.app, "plugin:fs|remove");
  call(*g.app, "plugin:sql|load", Json::object(), other_window);
  call(*g.app, "plugin:sql|load", Json::object(), remote_page);
  EXPECT_TRUE(g.seen.empty());
  call(*g.app, "plugin:fs|read_dir");
  EXPECT_EQ(g.seen, std::vector<std::string>{"read_dir"});
}

}  // namespace
