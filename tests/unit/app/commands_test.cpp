// The command table and its two inline commands: exact names, arguments read before any
// body runs, the export's folder, and the image reader's answer through the bridge.
#include "app/commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <tuple>

#include "app/image_reader.hpp"
#include "config/app_context.hpp"
#include "tests/support/calls.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qv::shell::Json;
using qv::test::call;
using qv::test::ok;
using qv::test::rejected;

using qv::test::TempFolder;

// Builds an application with an empty asset table, a fixed data folder and the given home folder,
// routing every invoke through app::dispatch_command; failures are reported with EXPECT because a
// helper that returns a value cannot use ASSERT.
std::unique_ptr<shell::Application> host_app(const fs::path& home = "/nonexistent/home") {
  auto context = config::build_app_context(shell::EmbeddedAssets({}, {}));
  EXPECT_TRUE(context.ok());
  shell::Builder builder;
  builder.paths(shell::ShellPaths{"/nonexistent/data", home}).invoke_handler(app::dispatch_command);
  auto app = builder.build(std::move(context).value());
  EXPECT_TRUE(app.ok());
  return std::move(app).value();
}

// The name field becomes the gtest parameter name, so each row's name must be unique and usable in
// a test name.
struct DispatchCase {
  std::string name;
  std::string command;
  Json args;
  shell::Answer expected;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

// A fresh application per row keeps the rows independent of one another.
TEST_P(Dispatch, AnswersBeforeAnyBodyRunsWhenTheCallIsMalformed) {
  auto app = host_app();
  const DispatchCase& c = GetParam();
  EXPECT_EQ(call(*app, c.command, c.args), c.expected);
}

// The rows pin the order in which arguments are read. For process_with_ai, text is read before
// endpoint, and with text and model present, endpoint is the first one missing. For query_ollama,
// prompt is read before endpoint, so a wrongly typed endpoint still reports prompt as missing.
// Command names must match exactly: a case difference and a trailing space each give Unknown
// command.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    ::testing::Values(
        DispatchCase{"version", "get_app_version", Json::object(), ok("1.0.0")},
        DispatchCase{"version_ignores_arguments", "get_app_version", Json{{"path", 1}, {"x", "y"}}, ok("1.0.0")},
        DispatchCase{"name_case_differs", "Get_App_Version", Json::object(), rejected("Unknown command: Get_App_Version")},
        DispatchCase{"trailing_space", "get_app_version ", Json::object(), rejected("Unknown command: get_app_version ")},
        DispatchCase{"image_no_arguments", "read_image_base64", Json::object(),
                     rejected("Missing argument 'path' for command read_image_base64")},
        DispatchCase{"image_path_number", "read_image_base64", Json{{"path", 12}},
                     rejected("Invalid argument 'path' for command read_image_base64: expected a string, found a number")},
        DispatchCase{"analysis_reads_text_first", "process_with_ai", Json::object(),
                     rejected("Missing argument 'text' for command process_with_ai")},
        DispatchCase{"analysis_then_endpoint", "process_with_ai", Json{{"text", "t"}, {"model", "m"}},
                     rejected("Missing argument 'endpoint' for command process_with_ai")},
        DispatchCase{"query_reads_prompt_first", "query_ollama", Json{{"endpoint", 1}},
                     rejected("Missing argument 'prompt' for command query_ollama")},
        DispatchCase{"check_endpoint_type", "check_ollama", Json{{"endpoint", false}},
                     rejected("Invalid argument 'endpoint' for command check_ollama: expected a string, found a boolean")},
        DispatchCase{"export_reads_format_first", "export_notes", Json{{"notesJson", "[]"}},
                     rejected("Missing argument 'format' for command export_notes")},
        DispatchCase{"export_key_is_camel_case", "export_notes", Json{{"format", "json"}, {"notes_json", "[]"}},
                     rejected("Missing argument 'notesJson' for command export_notes")}),
    [](const auto& info) { return info.param.name; });

// The export writes into the application's home folder, whatever $HOME says.
TEST(Export, WritesIntoTheApplicationsHomeFolder) {
  // $HOME points at a folder that does not exist for this scope, so a write that followed $HOME
  // could never land under the temporary home.
  TempFolder home;
  qv::test::ScopedEnv elsewhere("HOME", "/nonexistent/elsewhere");
  auto app = host_app(home.path());
  const shell::Answer answer = call(*app, "export_notes", Json{{"format", "json"}, {"notesJson", "[]"}});
  ASSERT_TRUE(answer.ok) << answer.payload;
  // The payload is a JSON object whose path field names the written file.
  const std::string path = Json::parse(answer.payload)["path"];
  EXPECT_EQ(fs::path(path).parent_path(), home.path() / "QuorvanelExports");
  EXPECT_TRUE(fs::exists(path));
}

TEST(ReadImage, ThroughTheBridgeTheAnswerIsTheUrlAsAJsonString) {
  TempFolder folder;
  std::string bytes;
  // 100000 bytes of a repeating pattern give a file larger than any tiny case; the reader's direct
  // result is the reference the bridge's answer is checked against.
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(i * 7));
  fs::path file = folder.write("big.png", bytes);
  auto app = host_app();
  auto expected = app::read_image_base64(file.string());
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(call(*app, "read_image_base64", Json{{"path", file.string()}}), ok(*expected));
  // A missing file is rejected with the system's message and error number, the same text the
  // direct reader gives.
  EXPECT_EQ(call(*app, "read_image_base64", Json{{"path", (folder.path() / "none.png").string()}}),
            rejected("Failed to read image: No such file or directory (os error 2)"));
}

// The image is read on the task runtime, so a large file never holds the window's thread;
// the version is answered where it is asked.
TEST(ReadImage, IsReadOffTheCallersThread) {
  TempFolder folder;
  const fs::path file = folder.write("a.png", "abc");
  auto app = host_app();
  for (const auto& [command, args, inline_answer] :
       {std::tuple{"read_image_base64", Json{{"path", file.string()}}, false},
        std::tuple{"get_app_version", Json::object(), true}}) {
    SCOPED_TRACE(command);
    // The promise is shared because the reply may run on another thread after invoke has returned;
    // it records the id of the thread that answered.
    auto where = std::make_shared<std::promise<std::thread::id>>();
    app->invoke(shell::Call{command, args,
                            shell::Reply([where](shell::Answer) { where->set_value(std::this_thread::get_id()); }),
                            qv::test::main_window(), {}});
    auto answered = where->get_future();
    // The one-minute bound turns a lost reply into a failure instead of a hang.
    ASSERT_EQ(answered.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    // Only the inline command, get_app_version, is expected to answer on this thread; the image
    // read must answer on another thread.
    EXPECT_EQ(answered.get() == std::this_thread::get_id(), inline_answer);
  }
}

}  // namespace
