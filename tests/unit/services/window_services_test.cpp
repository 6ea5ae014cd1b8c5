// The services whose work is bound to the window (dialogs, clipboard, notifications,
// opening links) against a recording backend, and the two that refuse everything
// (file system, global shortcuts), all registered in the program's order.
#include <gtest/gtest.h>

#include "platform/services/services.hpp"
#include "tests/unit/services/harness.hpp"

namespace qv::services {
namespace {

using shell::Json;
using qv::test::call;
using qv::test::value_of;

// Each test gets a fresh temporary folder, a fresh recording backend and an application built from
// them, so answers queued and calls recorded in one test never leak into another.
class WindowServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vector's order is the order the services are registered in, which the file's header says
    // follows the program's own order.
    std::vector<std::pair<std::string, std::unique_ptr<shell::Service>>> services;
    services.emplace_back("global-shortcut", make_global_shortcut_service());
    services.emplace_back("sql", make_sql_service({}));
    services.emplace_back("store", make_store_service());
    services.emplace_back("notification", make_notification_service());
    services.emplace_back("clipboard-manager", make_clipboard_service());
    services.emplace_back("dialog", make_dialog_service());
    services.emplace_back("shell", make_opener_service());
    services.emplace_back("fs", make_fs_service());
    // The application is handed the folder path and the backend it must report to; the backend
    // member is passed in directly, so what the tests later read from backend_ is what the
    // services did.
    app_ = testing::make_app(dir_.path(), std::move(services), backend_);
    // An assertion in SetUp stops the test before its body runs, so no test ever calls through a
    // null application.
    ASSERT_TRUE(app_);
  }

  test::TempFolder dir_;
  test::FakeBackend backend_;
  // Members are destroyed in reverse order of declaration, so app_ goes first, before the backend
  // and folder it was built with.
  std::unique_ptr<shell::Application> app_;
};

// One dialog call: the command and its arguments go in, and the test checks the dialog kind and
// normalised options the backend saw and the value handed back.
struct DialogCase {
  const char* name;
  std::string command;
  Json args;
  shell::DialogKind kind;
  Json shown;   // the options the backend received
  Json chosen;  // what the user picked
};

class Dialogs : public WindowServices, public ::testing::WithParamInterface<DialogCase> {};

// The answer is queued before the call because the fake backend answers the dialog from that
// queue; exactly one dialog must be recorded, which proves the call showed it once and did not
// retry.
TEST_P(Dialogs, PassTheCheckedOptionsAndAnswerWhatWasChosen) {
  const auto& c = GetParam();
  backend_.dialog_answers.push_back(c.chosen);
  EXPECT_EQ(value_of(call(*app_, "plugin:dialog|" + c.command, c.args)), c.chosen);
  ASSERT_EQ(backend_.dialogs.size(), 1u);
  EXPECT_EQ(backend_.dialogs[0].kind, c.kind);
  EXPECT_EQ(backend_.dialogs[0].options, c.shown);
}

// The cases show the normalisation: missing options get defaults (an empty object gives multiple
// false, directory false, filters empty), unknown keys such as recursive are dropped, save gets no
// multiple or directory, message options pass through unchanged, and a null choice (cancelled)
// comes back as null.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dialogs,
    ::testing::Values(
        DialogCase{
            "open_image", "open",
            Json::parse(R"({"options":{"multiple":false,"filters":[{"name":"Images","extensions":["png","jpg"]}]}})"),
            shell::DialogKind::open,
            Json::parse(
                R"({"multiple":false,"directory":false,"filters":[{"name":"Images","extensions":["png","jpg"]}]})"),
            "/home/user/picture.png"},
        DialogCase{"open_defaults", "open", Json::object(), shell::DialogKind::open,
                   Json::parse(R"({"multiple":false,"directory":false,"filters":[]})"), "/x"},
        DialogCase{
            "open_many", "open",
            Json::parse(R"({"options":{"multiple":true,"title":"Pick","defaultPath":"/tmp","recursive":true}})"),
            shell::DialogKind::open,
            Json::parse(R"({"multiple":true,"directory":false,"title":"Pick","defaultPath":"/tmp","filters":[]})"),
            Json::parse(R"(["/a","/b"])")},
        DialogCase{"open_folder", "open", Json::parse(R"({"options":{"directory":true}})"), shell::DialogKind::open,
                   Json::parse(R"({"multiple":false,"directory":true,"filters":[]})"), "/home"},
        DialogCase{"open_cancelled", "open", Json::object(), shell::DialogKind::open,
                   Json::parse(R"({"multiple":false,"directory":false,"filters":[]})"), nullptr},
        DialogCase{"save", "save", Json::parse(R"({"options":{"defaultPath":"notes.md"}})"), shell::DialogKind::save,
                   Json::parse(R"({"defaultPath":"notes.md","filters":[]})"), "/home/user/notes.md"},
        DialogCase{"message", "message", Json::parse(R"({"message":"Saved","title":"Quorvanel","kind":"warning"})"),
                   shell::DialogKind::message,
                   Json::parse(R"({"message":"Saved","title":"Quorvanel","kind":"warning"})"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// call_async returns a future; the dialog is already recorded before any answer exists, and a
// zero-length wait timing out shows the call is still open rather than blocked or answered early.
TEST_F(WindowServices, ADialogAnswersWhenTheUserClosesIt) {
  auto pending = qv::test::call_async(*app_, "plugin:dialog|open", {});
  // Shown, and the call waits without holding anything up.
  ASSERT_EQ(backend_.dialogs.size(), 1u);
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // Answering through the backend completes the pending call, whose payload is the JSON text of
  // the chosen value, quotes included.
  backend_.answer_dialog(Json("/picked"));
  EXPECT_EQ(pending.get().payload, R"("/picked")");
}

TEST_F(WindowServices, ADialogTheBackendCannotShowRejects) {
  // A failure queued in place of a choice makes the call fail, and the failure text becomes the
  // payload unchanged.
  backend_.dialog_answers.push_back(fail("No dialog can be shown here"));
  auto answer = call(*app_, "plugin:dialog|open", {});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.payload, "No dialog can be shown here");
}

// A dialog command whose backend answer contains a file name that is not valid UTF-8.
struct UntextedNameCase {
  const char* name;
  std::string command;
  Json args;
  Json chosen;
};

class UntextedNames : public WindowServices, public ::testing::WithParamInterface<UntextedNameCase> {};

// A file whose name is not UTF-8 would reach the page as a path naming no file.
TEST_P(UntextedNames, AreRefusedSayingWhy) {
  // In one_of_several only the second of two paths is bad, yet the whole answer is refused rather
  // than the good path being returned alone.
  backend_.dialog_answers.push_back(GetParam().chosen);
  auto answer = call(*app_, "plugin:dialog|" + GetParam().command, GetParam().args);
  EXPECT_FALSE(answer.ok);
  // The message quotes the path, but not byte for byte: the expected text differs from the chosen
  // path at the offending byte.
  EXPECT_EQ(answer.payload,
            "The chosen file's name is not valid UTF-8 text, so it cannot be used: \"/home/u/caf\xEF\xBF\xBD.png\". "
            "Rename the file and choose it again.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntextedNames,
    ::testing::Values(
        UntextedNameCase{"open", "open", Json::object(), Json("/home/u/caf\xE9.png")},
        UntextedNameCase{"one_of_several", "open", Json::parse(R"({"options":{"multiple":true}})"),
                         Json::array({"/home/u/fine.png", "/home/u/caf\xE9.png"})},
        UntextedNameCase{"save", "save", Json::object(), Json("/home/u/caf\xE9.png")}),
    [](const auto& info) { return std::string(info.param.name); });

// error is matched as a substring of the payload, so the cases fix only the part of the message
// that names the problem.
struct BadOptionsCase {
  const char* name;
  std::string command;
  Json args;
  const char* error;
};

class DialogOptions : public WindowServices, public ::testing::WithParamInterface<BadOptionsCase> {};

// An empty dialog record proves the options are checked before the backend is asked to show
// anything.
TEST_P(DialogOptions, OfTheWrongShapeAreRejectedAndNoDialogShows) {
  auto answer = call(*app_, "plugin:dialog|" + GetParam().command, GetParam().args);
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find(GetParam().error), std::string::npos) << answer.payload;
  EXPECT_TRUE(backend_.dialogs.empty());
}

// Covered: options that are not an object, wrong types inside options (multiple, filters, a
// filter's extensions) for both open and save, and for message a missing message or a kind value
// the service does not accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogOptions,
    ::testing::Values(BadOptionsCase{"options_not_object", "open", {{"options", "x"}}, "Invalid argument 'options'"},
                      BadOptionsCase{"multiple_not_bool", "open", Json::parse(R"({"options":{"multiple":"yes"}})"),
                                     "multiple must be a boolean"},
                      BadOptionsCase{"filters_not_array", "open", Json::parse(R"({"options":{"filters":{}}})"),
                                     "filters must be an array"},
                      BadOptionsCase{"extension_not_string", "save",
                                     Json::parse(R"({"options":{"filters":[{"name":"a","extensions":[1]}]}})"),
                                     "extension must be a string"},
                      BadOptionsCase{"message_missing", "message", Json::object(), "Missing argument 'message'"},
                      BadOptionsCase{"message_kind", "message", Json::parse(R"({"message":"m","kind":"loud"})"),
                                     "Invalid argument 'kind'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writing answers null and leaves the text in the backend's clipboard, non-ASCII bytes intact;
// reading returns the same text; a write with no text argument fails.
TEST_F(WindowServices, ClipboardReadsAndWritesText) {
  EXPECT_EQ(value_of(call(*app_, "plugin:clipboard-manager|write_text", {{"text", "copied \xE2\x9C\x93"}})), nullptr);
  EXPECT_EQ(backend_.clipboard, "copied \xE2\x9C\x93");
  EXPECT_EQ(value_of(call(*app_, "plugin:clipboard-manager|read_text")), "copied \xE2\x9C\x93");
  EXPECT_FALSE(call(*app_, "plugin:clipboard-manager|write_text").ok);
}

// notify reads title and body from an options object, while show reads title at the top level; a
// missing body is recorded as an empty string, but a missing title makes the call fail.
TEST_F(WindowServices, NotificationsShowTitleAndBody) {
  EXPECT_EQ(value_of(call(*app_, "plugin:notification|notify",
                          Json::parse(R"({"options":{"title":"Focus done","body":"Take a break"}})"))),
            nullptr);
  EXPECT_EQ(value_of(call(*app_, "plugin:notification|show", Json::parse(R"({"title":"Only a title"})"))), nullptr);
  EXPECT_EQ(backend_.notifications,
            (std::vector<std::pair<std::string, std::string>>{{"Focus done", "Take a break"}, {"Only a title", ""}}));
  EXPECT_FALSE(call(*app_, "plugin:notification|notify", Json::parse(R"({"options":{"body":"no title"}})")).ok);
}

// Permission is reported as granted in both forms the commands use: a boolean for
// is_permission_granted, the string "granted" for the other two.
TEST_F(WindowServices, NotificationPermissionIsGranted) {
  EXPECT_EQ(value_of(call(*app_, "plugin:notification|is_permission_granted")), true);
  EXPECT_EQ(value_of(call(*app_, "plugin:notification|request_permission")), "granted");
  EXPECT_EQ(value_of(call(*app_, "plugin:notification|permission_state")), "granted");
}

// Only the payload is compared: each listed command answers with the same not-found text that
// names the full command.
TEST_F(WindowServices, OtherGrantedNotificationCommandsAreNotFound) {
  for (const char* command :
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "list_channels", "register_action_types", "register_listener", "remove_active"}) {
    std::string name = std::string("plugin:notification|") + command;
    EXPECT_EQ(call(*app_, name).payload, "Command " + name + " not found");
  }
}

// Only web, mail and telephone addresses reach the backend; local paths, file URLs, command lines
// and other schemes are refused with the same explanation.
TEST_F(WindowServices, ShellOpensWebMailAndTelephoneAddressesOnly) {
  EXPECT_EQ(value_of(call(*app_, "plugin:shell|open", {{"path", "https://ollama.com"}})), nullptr);
  EXPECT_EQ(value_of(call(*app_, "plugin:shell|open", {{"path", "mailto:me@example.com"}})), nullptr);
  for (const char* refused : {"/usr/bin/xterm", "file:///etc/passwd", "xterm -e sh", "smb://host/share"}) {
    auto answer = call(*app_, "plugin:shell|open", {{"path", refused}});
    EXPECT_FALSE(answer.ok) << refused;
    EXPECT_NE(answer.payload.find("only http, https, mailto and tel"), std::string::npos) << answer.payload;
  }
  // Asking for a specific program with "with" is refused even for an allowed address.
  auto with = call(*app_, "plugin:shell|open", {{"path", "https://ollama.com"}, {"with", "firefox"}});
  EXPECT_FALSE(with.ok);
  // The backend's list holds just the two accepted addresses, so no refused request was passed on.
  EXPECT_EQ(backend_.opened, (std::vector<std::string>{"https://ollama.com", "mailto:me@example.com"}));
}

// Every fs command is refused even for a path inside the test's own temporary folder, and the
// refusal names the path it was given.
TEST_F(WindowServices, FileSystemRefusesEveryPath) {
  for (const char* command : {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
                              "read_text_file_lines", "write", "write_file"}) {
    std::string name = std::string("plugin:fs|") + command;
    auto answer = call(*app_, name, {{"path", (dir_.path() / "inside.txt").string()}, {"data", "x"}});
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.payload.find("the file system scope allows no path"), std::string::npos) << answer.payload;
    EXPECT_NE(answer.payload.find("inside.txt"), std::string::npos) << answer.payload;
  }
  // The line-reading continuation fails too, even for a resource id that was never handed out.
  EXPECT_FALSE(call(*app_, "plugin:fs|read_text_file_lines_next", {{"rid", 1}}).ok);
  // The folder is still empty, so none of the write or mkdir calls created anything.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// Registering fails with a fixed text, and unregistering the same shortcut fails as well.
TEST_F(WindowServices, NoGlobalShortcutCanBeRegistered) {
  auto answer = call(*app_, "plugin:global-shortcut|register", {{"shortcut", "Ctrl+Shift+C"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.payload, "Global shortcuts are not available: no shortcut can be registered here");
  EXPECT_FALSE(call(*app_, "plugin:global-shortcut|unregister", {{"shortcut", "Ctrl+Shift+C"}}).ok);
}

}  // namespace
}  // namespace qv::services
