// The call gate and the journey of a call through Application::invoke: own commands
// from local and remote pages, host-service names split at "|", the look-up over the
// allowed and denied maps with origin and label patterns, and the rejection texts.
#include "platform/shell/gate.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/shell/app.hpp"
#include "tests/support/calls.hpp"

namespace {

using namespace qv::shell;
using qv::test::call;
using qv::test::main_window;
using qv::test::ok;
using qv::test::rejected;

// Builds a grant for local pages with no URL pattern, matching the given window labels and webview
// labels, with the fourth member left empty.
CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  return CommandGrant{GrantOrigin{true, {}}, std::move(windows), std::move(webviews), std::nullopt};
}

// Each entry exercises one gate rule. select has two grants, to show every matching grant reaches
// the service. drop is both allowed and denied for "main". event|emit is granted but has no
// service. glob uses label patterns, webview matches only a webview label, and remote matches by
// URL pattern.
CommandPermissionTable small_table() {
  CommandPermissionTable t;
  t.allowed["plugin:notes|read"] = {local_grant({"capture", "main"})};
  t.allowed["plugin:notes|select"] = {local_grant({"capture", "main"}), local_grant({"capture", "main"})};
  t.allowed["plugin:notes|unknown"] = {local_grant({"capture", "main"})};
  t.allowed["plugin:notes|drop"] = {local_grant({"capture", "main"})};
  t.denied["plugin:notes|drop"] = {local_grant({"main"})};
  t.allowed["plugin:event|emit"] = {local_grant({"capture", "main"})};
  t.allowed["plugin:notes|glob"] = {local_grant({"side-*", "pop?", "[xy]ray"})};
  t.allowed["plugin:notes|webview"] = {local_grant({}, {"panel"})};
  t.allowed["plugin:notes|remote"] = {CommandGrant{GrantOrigin{false, "https://example.org/*"}, {"main"}, {}, {}}};
  return t;
}

// Knows "read", "select" and "glob" and friends; answers with what it was given.
class NotesService final : public Service {
 public:
  // The pointer does not own the log; the log lives in the Fixture, which outlives the application
  // holding this service.
  std::vector<std::string>* seen;
  explicit NotesService(std::vector<std::string>* log) : seen(log) {}
  // Every command that reaches the service is recorded before it decides. Returning false for
  // "unknown" produces the "not found" answer. The reply carries the number of grants the gate
  // passed on, so the tests can count them.
  bool handle(std::string_view command, Call& call, Application&) override {
    seen->emplace_back(command);
    if (command == "unknown") return false;
    call.reply.resolve(Json{{"command", command}, {"grants", call.grants.size()}});
    return true;
  }
};

// app is declared last, so it is destroyed first, before the two logs its service and handler
// write into.
struct Fixture {
  std::vector<std::string> service_saw;
  std::vector<std::string> handler_saw;
  std::unique_ptr<Application> app;

  Fixture() {
    ApplicationContext context;
    context.config.identifier = "org.example.test";
    context.permissions = small_table();
    Builder builder;
    builder.paths(ShellPaths{"/nonexistent/data", "/nonexistent/home"})
        .plugin("notes", std::make_unique<NotesService>(&service_saw))
        .invoke_handler([this](Call& call, Application&) {
          handler_saw.push_back(call.name);
          // Returning false for any other name makes invoke answer "Unknown command: <name>".
          if (call.name != "own") return false;
          call.reply.resolve("own ran");
          return true;
        });
    auto built = builder.build(std::move(context));
    EXPECT_TRUE(built.ok());
    app = std::move(built).value();
  }
};

struct GateCase {
  std::string name;
  std::string command;
  CallOrigin origin;
  Answer expected;
};

class GateThroughInvoke : public ::testing::TestWithParam<GateCase> {};

// A fresh Fixture per case keeps the logs and the application separate.
TEST_P(GateThroughInvoke, AnswersAsTheGateDecides) {
  const GateCase& c = GetParam();
  Fixture f;
  EXPECT_EQ(call(*f.app, c.command, Json::object(), c.origin), c.expected);
}

// Each origin gives the window label, the webview label, whether the page is local, and the page
// URL.
const CallOrigin other_window{"settings", "settings", true, "app://localhost/"};
const CallOrigin remote_page{"main", "main", false, "https://example.org/page"};
const CallOrigin capture_window{"capture", "capture", true, "app://localhost/"};

// Own commands pass from a local page in any window without a table lookup, but are refused from a
// remote page. "own " with a trailing space reaches the handler, which does not know it. Service
// names must match exactly, case included. A denial overrides a grant. A granted command that the
// service does not know, or that has no service, is "not found", not refused. A URL-pattern grant
// matches only the remote page.
INSTANTIATE_TEST_SUITE_P(
    Cases, GateThroughInvoke,
    ::testing::Values(
        GateCase{"own_command_local_page_without_lookup", "own", main_window(), ok("own ran")},
        GateCase{"own_command_other_window_local_page", "own", other_window, ok("own ran")},
        GateCase{"own_command_remote_page_refused", "own", remote_page, rejected("Command own not allowed by ACL")},
        GateCase{"unknown_own_command_names_it", "own ", main_window(), rejected("Unknown command: own ")},
        GateCase{"granted_service_command", "plugin:notes|read", main_window(), ok(Json{{"command", "read"}, {"grants", 1}})},
        GateCase{"granted_from_capture", "plugin:notes|read", capture_window, ok(Json{{"command", "read"}, {"grants", 1}})},
        GateCase{"both_entries_returned", "plugin:notes|select", main_window(), ok(Json{{"command", "select"}, {"grants", 2}})},
        GateCase{"not_in_table_full_name", "plugin:notes|remove", main_window(),
                 rejected("Command plugin:notes|remove not allowed by ACL")},
        GateCase{"case_differs", "plugin:notes|Read", main_window(), rejected("Command plugin:notes|Read not allowed by ACL")},
        GateCase{"other_window_refused", "plugin:notes|read", other_window,
                 rejected("Command plugin:notes|read not allowed by ACL")},
        GateCase{"remote_page_refused", "plugin:notes|read", remote_page,
                 rejected("Command plugin:notes|read not allowed by ACL")},
        GateCase{"denied_wins_over_allowed", "plugin:notes|drop", main_window(),
                 rejected("Command plugin:notes|drop not allowed by ACL")},
        GateCase{"granted_but_unknown_to_service", "plugin:notes|unknown", main_window(),
                 rejected("Command plugin:notes|unknown not found")},
        GateCase{"granted_but_no_such_service", "plugin:event|emit", main_window(),
                 rejected("Command plugin:event|emit not found")},
        GateCase{"remote_grant_matches_remote_page", "plugin:notes|remote", remote_page,
                 ok(Json{{"command", "remote"}, {"grants", 1}})},
        GateCase{"remote_grant_not_for_local_page", "plugin:notes|remote", main_window(),
                 rejected("Command plugin:notes|remote not allowed by ACL")},
        GateCase{"webview_label_grants", "plugin:notes|webview", CallOrigin{"other", "panel", true, ""},
                 ok(Json{{"command", "webview"}, {"grants", 1}})}),
    [](const auto& info) { return info.param.name; });

// Refused calls leave both logs empty, so neither the service nor the handler ever sees them.
TEST(Gate, RefusedCallsNeverReachTheServiceOrTheCommandTable) {
  Fixture f;
  call(*f.app, "plugin:notes|remove");
  call(*f.app, "plugin:notes|read", Json::object(), remote_page);
  call(*f.app, "own", Json::object(), remote_page);
  EXPECT_TRUE(f.service_saw.empty());
  EXPECT_TRUE(f.handler_saw.empty());
}

// "*" matches any run of characters, even an empty one; "?" matches exactly one character; "[xy]"
// matches one character from the set. The whole label must match: "popup" fails "pop?".
TEST(Gate, LabelPatternsAreGlobs) {
  const CommandPermissionTable table = small_table();
  struct Row {
    std::string label;
    bool passes;
  };
  for (const Row& row : std::vector<Row>{{"side-panel", true}, {"side-", true}, {"popu", true}, {"popup", false}, {"pop", false},
                                         {"xray", true}, {"zray", false}, {"main", false}}) {
    SCOPED_TRACE(row.label);
    // Only the window label is set, so these rows test window patterns alone.
    auto grants = check_command_access(table, "plugin:notes|glob", CallOrigin{row.label, "", true, ""});
    EXPECT_EQ(grants.has_value(), row.passes);
  }
}

// The text after "plugin:" is split at the first bar. The prefix is case-sensitive. A missing bar
// gives an empty command, and an empty service name is still split.
TEST(Gate, PluginNamesSplitAtTheFirstBar) {
  struct Row {
    std::string name;
    std::optional<std::pair<std::string, std::string>> parts;
  };
  for (const Row& row : std::vector<Row>{
           {"plugin:sql|load", std::pair<std::string, std::string>{"sql", "load"}},
           {"plugin:fs|remove", std::pair<std::string, std::string>{"fs", "remove"}},
           {"plugin:a|b|c", std::pair<std::string, std::string>{"a", "b|c"}},
           {"plugin:sql", std::pair<std::string, std::string>{"sql", ""}},
           {"plugin:|x", std::pair<std::string, std::string>{"", "x"}},
           {"Plugin:sql|load", std::nullopt},
           {"get_app_version", std::nullopt},
       }) {
    SCOPED_TRACE(row.name);
    auto split = split_plugin_name(row.name);
    ASSERT_EQ(split.has_value(), row.parts.has_value());
    if (split) {
      EXPECT_EQ(split->service, row.parts->first);
      EXPECT_EQ(split->command, row.parts->second);
    }
  }
}

// With own_commands_checked set, own commands go through the table too; "own" has no entry there,
// so it is refused even though the handler would answer.
TEST(Gate, OwnCommandsAreLookedUpWhenTheTableAsksForIt) {
  CommandPermissionTable table = small_table();
  table.own_commands_checked = true;
  ApplicationContext context;
  context.permissions = table;
  Builder builder;
  builder.paths(ShellPaths{"/nonexistent", "/nonexistent"}).invoke_handler([](Call& call, Application&) {
    call.reply.resolve("ran");
    return true;
  });
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok());
  EXPECT_EQ(call(**app, "own"), rejected("Command own not allowed by ACL"));
}

}  // namespace
