// The development host as a process on loopback: its readiness line, the page with the
// bridge tag, the token and Host checks, 400 and 405, calls through the same gate and
// services as window "main", the dialog queue, --data-dir and --home, SIGTERM; and
// analysis calls held open by a fake model server: each answered to its own caller, none
// delaying a database call; large selects sent while their rows are read, and failing
// part way.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "config/web_assets.hpp"
#include "tests/integration/devhost/devhost_process.hpp"
#include "tests/support/held_model_server.hpp"

namespace {

using qv::test::HeldModelServer;
using qv::testing::DevHostProcess;

// Two hosts started side by side: each readiness line must be the loopback address with a port and
// a token of at least 32 lowercase hex digits, and the two tokens must differ.
TEST(DevHost, ReadinessLineHasLoopbackAddressAndAFreshToken) {
  DevHostProcess a, b;
  // regex_match must match the whole line, so any text after the token fails the check.
  const std::regex form(R"(QUORVANEL_DEVHOST http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]{32,})");
  EXPECT_TRUE(std::regex_match(a.ready_line(), form)) << a.ready_line();
  EXPECT_TRUE(std::regex_match(b.ready_line(), form)) << b.ready_line();
  EXPECT_NE(a.token(), b.token());
}

// Every page path, including a route with no file behind it, gets status 200 with the bridge
// script tag directly after "<head>": head + 6 skips the six characters of "<head>", and 36 is the
// exact length of the tag.
TEST(DevHost, PagesCarryTheBridgeTagFirstInTheirHeadOtherAssetsUnchanged) {
  DevHostProcess host;
  auto c = host.client();
  for (const char* path : {"/", "/index.html", "/notes/some/route"}) {
    SCOPED_TRACE(path);
    auto res = c.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    std::size_t head = res->body.find("<head>");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(res->body.substr(head + 6, 36), "<script src=\"/__bridge.js\"></script>");
  }
  // Assets other than pages come back byte for byte as stored in the embedded web assets.
  auto icon = c.Get("/icon.svg");
  ASSERT_TRUE(icon);
  auto stored = qv::assets::web_assets().get("/icon.svg");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(icon->body, std::string(stored->begin(), stored->end()));
  // The bridge script names __qvBridge but never contains the run's token, and it carries no
  // Access-Control-Allow-Origin header.
  auto script = c.Get("/__bridge.js");
  ASSERT_TRUE(script);
  EXPECT_NE(script->body.find("__qvBridge"), std::string::npos);
  EXPECT_EQ(script->body.find(host.token()), std::string::npos);
  EXPECT_FALSE(script->has_header("Access-Control-Allow-Origin"));
}

TEST(DevHost, TheTokenAndTheHostHeaderGuardTheBridge) {
  DevHostProcess host;
  const std::string body = R"({"cmd":"get_app_version","args":{}})";
  const std::string port = std::to_string(host.port());
  struct Row {
    std::string name;
    httplib::Headers headers;
    int status;
  };
  // wrong_token keeps the token's length and token_prefix keeps its first 32 characters, so a
  // check on length or on a prefix alone would let these rows through.
  for (const Row& row : std::vector<Row>{
           {"right_token", {{"X-Bridge-Token", host.token()}}, 200},
           {"localhost_host", {{"X-Bridge-Token", host.token()}, {"Host", "localhost:" + port}}, 200},
           {"no_token", {}, 403},
           {"wrong_token", {{"X-Bridge-Token", std::string(host.token().size(), 'a')}}, 403},
           {"token_prefix", {{"X-Bridge-Token", host.token().substr(0, 32)}}, 403},
           {"foreign_host", {{"X-Bridge-Token", host.token()}, {"Host", "attacker.example:" + port}}, 403},
           {"host_without_port", {{"X-Bridge-Token", host.token()}, {"Host", "127.0.0.1"}}, 403},
           {"host_other_port", {{"X-Bridge-Token", host.token()}, {"Host", "127.0.0.1:1"}}, 403},
       }) {
    SCOPED_TRACE(row.name);
    auto c = host.client();
    auto res = c.Post("/__bridge", row.headers, body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, row.status);
    if (row.status == 200) {
      EXPECT_EQ(res->body, R"({"ok":true,"value":"1.0.0"})");
    }
    // No answer carries a CORS allow header, whether the call was accepted or refused.
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
  // A foreign Host is refused on pages as well as on the bridge.
  auto c = host.client();
  auto page = c.Get("/", {{"Host", "attacker.example:" + port}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
}

// The bodies are empty, not JSON, not an object, without cmd, with a non-string cmd, or with args
// that is not an object; each must get 400, which is read from the first three characters of
// call()'s "status body" text.
TEST(DevHost, MalformedBodiesAre400AndOtherMethods405) {
  DevHostProcess host;
  for (const char* body : {"", "not json", "[1]", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"x","args":[1]})"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(host.call(body).substr(0, 3), "400");
  }
  // The bridge takes only POST and pages take only GET, so these four are answered 405 even though
  // they carry the token.
  auto c = host.client();
  const httplib::Headers token = {{"X-Bridge-Token", host.token()}};
  auto get = c.Get("/__bridge", token);
  auto put = c.Put("/__bridge", token, "{}", "application/json");
  auto del = c.Delete("/index.html", token);
  auto post = c.Post("/index.html", token, "{}", "application/json");
  // Pointers let one loop check the four results without copying them.
  for (auto* res : {&get, &put, &del, &post}) {
    ASSERT_TRUE(*res);
    EXPECT_EQ((*res)->status, 405);
  }
}

// Calls go through the same gate as window "main": an extra id and extra args are ignored, while
// an unknown name (case counts), an ACL refusal, an absent plugin command, a missing argument and
// a dialog all come back as 200 with ok false.
TEST(DevHost, CallsPassTheGateAsWindowMainOnTheProgramsPage) {
  DevHostProcess host;
  struct Row {
    std::string body, answer;
  };
  for (const Row& row : std::vector<Row>{
           {R"({"id":1,"cmd":"get_app_version","args":{"x":1}})", R"(200 {"ok":true,"value":"1.0.0"})"},
           {R"({"cmd":"get_app_version"})", R"(200 {"ok":true,"value":"1.0.0"})"},
           {R"({"cmd":"Get_app_version","args":{}})", R"(200 {"ok":false,"error":"Unknown command: Get_app_version"})"},
           {R"({"cmd":"plugin:fs|remove","args":{"path":"/"}})",
            R"(200 {"ok":false,"error":"Command plugin:fs|remove not allowed by ACL"})"},
           {R"({"cmd":"plugin:app|name","args":{}})", R"(200 {"ok":true,"value":"Quorvanel"})"},
           {R"({"cmd":"plugin:event|listen","args":{}})", R"(200 {"ok":false,"error":"Command plugin:event|listen not found"})"},
           {R"({"cmd":"read_image_base64","args":{}})",
            R"(200 {"ok":false,"error":"Missing argument 'path' for command read_image_base64"})"},
           {R"({"cmd":"plugin:dialog|open","args":{"options":{}}})",
            R"(200 {"ok":false,"error":"No dialog can be shown here"})"},
       }) {
    SCOPED_TRACE(row.body);
    EXPECT_EQ(host.call(row.body), row.answer);
  }
}

// The dialog queue takes results only with the token (403 without it). A queued result answers the
// next dialog open once, and the open after that finds the queue empty.
TEST(DevHost, DialogAnswersComeFromTheTestQueue) {
  DevHostProcess host;
  auto c = host.client();
  const httplib::Headers token = {{"X-Bridge-Token", host.token()}};
  auto queued = c.Post("/__devhost/dialog", token, R"({"result":"/tmp/picture.png"})", "application/json");
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->status, 200);
  auto unqueued = c.Post("/__devhost/dialog", R"({"result":null})", "application/json");
  ASSERT_TRUE(unqueued);
  EXPECT_EQ(unqueued->status, 403);
  EXPECT_EQ(host.call(R"({"cmd":"plugin:dialog|open","args":{"options":{}}})"),
            R"(200 {"ok":true,"value":"/tmp/picture.png"})");
  EXPECT_EQ(host.call(R"({"cmd":"plugin:dialog|open","args":{"options":{}}})"),
            R"(200 {"ok":false,"error":"No dialog can be shown here"})");
}

// The sql load creates its file under --data-dir, and the export answer names the QuorvanelExports
// folder under --home.
TEST(DevHost, DataAndHomeFoldersStandForTheUsersFolders) {
  DevHostProcess host;
  EXPECT_EQ(host.call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})"),
            R"(200 {"ok":true,"value":"sqlite:quorvanel.db"})");
  EXPECT_TRUE(std::filesystem::exists(host.data_dir() / "quorvanel.db"));
  std::string answer = host.call(R"({"cmd":"export_notes","args":{"format":"json","notesJson":"[]"}})");
  EXPECT_NE(answer.find((host.home_dir() / "QuorvanelExports").string()), std::string::npos) << answer;
}

// Each signal must end the host with status 0, even while a keep-alive connection from the client
// is still open.
TEST(DevHost, SigtermAndSigintEndWithStatusZero) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    DevHostProcess host;
    EXPECT_EQ(host.call(R"({"cmd":"get_app_version"})"), R"(200 {"ok":true,"value":"1.0.0"})");
    // A browser keeps its connection open; the host ends all the same.
    auto kept = host.client();
    kept.set_keep_alive(true);
    ASSERT_TRUE(kept.Get("/"));
    EXPECT_EQ(host.terminate(signal), 0);
  }
}

// The second host asks for the first one's port: read_line returns empty at end of output, and
// terminate's waitpid gets the exit status 1 of a process that has already ended.
TEST(DevHost, APortInUseIsReportedWithStatusOne) {
  DevHostProcess first;
  DevHostProcess second({"--port", std::to_string(first.port())});
  EXPECT_EQ(second.ready_line(), "");
  EXPECT_EQ(second.terminate(), 1);
}

// The text is spliced into the JSON without escaping, so it must not hold quotes or backslashes.
std::string analysis_call(const HeldModelServer& model, const std::string& text) {
  return R"({"cmd":"process_with_ai","args":{"text":")" + text + R"(","endpoint":")" + model.endpoint() +
         R"(","model":"llama3.2"}})";
}

// Every held call in the tests below expects this one record.
const std::string HELD_ANSWER =
    R"(200 {"ok":true,"value":{"summary":"summary of the held","tags":["t"],"entities":[],"connections":[]}})";

// The first call is held at the model; the second must be answered with its own summary while the
// first waits, so answers are never swapped between connections.
TEST(DevHost, OverlappingAnalysisCallsAreEachAnsweredToTheirOwnCaller) {
  HeldModelServer model;
  DevHostProcess host;
  std::string held_answer;
  std::thread held([&] { held_answer = host.call(analysis_call(model, "the held thought")); });
  EXPECT_TRUE(model.wait_until_holding(1));
  // The first call is still waiting for the model: the second passes it.
  const std::string other_answer = host.call(analysis_call(model, "the other thought"));
  // The release comes only after the second answer is in, so the first call is always answered
  // last.
  model.release();
  held.join();
  EXPECT_EQ(other_answer,
            R"(200 {"ok":true,"value":{"summary":"summary of the other","tags":["t"],"entities":[],"connections":[]}})");
  EXPECT_EQ(held_answer, HELD_ANSWER);
}

// Eight analyses are sent and four are held at the server; the select on notes must be answered
// before any analysis is.
TEST(DevHost, ModelCallsWaitingOnTheServerDoNotDelayDatabaseCalls) {
  HeldModelServer model;
  DevHostProcess host;
  ASSERT_EQ(host.call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})"),
            R"(200 {"ok":true,"value":"sqlite:quorvanel.db"})");
  constexpr int waiting = 8;
  std::atomic<int> answered{0};
  std::vector<std::string> answers(waiting);
  std::vector<std::thread> calls;
  for (int i = 0; i < waiting; ++i) {
    calls.emplace_back([&, i] {
      answers[i] = host.call(analysis_call(model, "held thought " + std::to_string(i)));
      ++answered;
    });
  }
  // Four at the server at once, the others waiting their turn for it.
  EXPECT_TRUE(model.wait_until_holding(4));
  // The server lets none of them go until the select is answered: a select queued
  // behind them would come back only when they time out, after them.
  const std::string select = host.call(
      R"({"cmd":"plugin:sql|select","args":{"db":"sqlite:quorvanel.db","query":"SELECT count(*) AS n FROM notes"}})");
  // This is read after the select returns and before the release, so 0 means that no analysis was
  // answered before the select.
  const int answered_first = answered.load();
  model.release();
  for (auto& call : calls) call.join();
  EXPECT_EQ(select, R"(200 {"ok":true,"value":[{"n":0}]})");
  EXPECT_EQ(answered_first, 0);
  for (const auto& answer : answers) EXPECT_EQ(answer, HELD_ANSWER);
}

// Rows enough that the answer leaves the host while they are still being read.
constexpr int MANY_ROWS = 4000;
// The recursive CTE yields i from 1 to MANY_ROWS, one row each, and any select that follows can
// use it as n.
const std::string MANY = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(MANY_ROWS) + ") ";

// nlohmann::json escapes the query, so its quotes and the 'é' reach the host intact.
std::string select_call(const std::string& query) {
  return nlohmann::json{{"cmd", "plugin:sql|select"}, {"args", {{"db", "sqlite:quorvanel.db"}, {"query", query}}}}
      .dump();
}

// In SQL, printf('%.200c', 'x') repeats x 200 times, so each row's t is 'é' followed by 200 x's.
// The expected body is built the same way, so all 4000 rows must come back whole, in order, with
// their UTF-8 kept.
TEST(DevHost, ALargeSelectIsAnsweredWithEveryRowInOrder) {
  DevHostProcess host;
  ASSERT_EQ(host.call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})"),
            R"(200 {"ok":true,"value":"sqlite:quorvanel.db"})");
  std::string expected = R"(200 {"ok":true,"value":[)";
  const std::string text(200, 'x');
  for (int i = 1; i <= MANY_ROWS; ++i) {
    if (i > 1) expected += ",";
    expected += R"({"i":)" + std::to_string(i) + R"(,"t":"é)" + text + R"("})";
  }
  expected += "]}";
  EXPECT_EQ(host.call(select_call(MANY + "SELECT i, 'é' || printf('%.200c', 'x') AS t FROM n")), expected);
}

// A test name, a query that fails only after many rows, and the error the call must end with.
struct LateFailure {
  const char* name;
  std::string query;
  std::string error;
};

class DevHostLateFailure : public ::testing::TestWithParam<LateFailure> {};

// The answer has begun as a success when the failure comes: a JSON reader still reads
// the call's own error from it, as the page's bridge does.
TEST_P(DevHostLateFailure, IsReadAsTheCallsError) {
  DevHostProcess host;
  ASSERT_EQ(host.call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})"),
            R"(200 {"ok":true,"value":"sqlite:quorvanel.db"})");
  const std::string answer = host.call(select_call(GetParam().query));
  // A 200 status shows that the answer had already begun as a success.
  ASSERT_EQ(answer.substr(0, 4), "200 ");
  auto body = nlohmann::json::parse(answer.substr(4), nullptr, false);
  // If parsing fails, the last 200 characters are printed, since the error is written at the end.
  ASSERT_FALSE(body.is_discarded()) << answer.substr(answer.size() - 200);
  EXPECT_EQ(body["ok"], false);
  EXPECT_EQ(body["error"], GetParam().error);
}

// The first case succeeds for rows below 4000 and then overflows in abs() of the smallest 64-bit
// integer on the last row. The second sends all rows of its first statement before the second
// statement fails to prepare. The name field gives each case its test name.
INSTANTIATE_TEST_SUITE_P(
    Rows, DevHostLateFailure,
    ::testing::Values(
        LateFailure{"InTheLastRow",
                    MANY + "SELECT CASE WHEN i < " + std::to_string(MANY_ROWS) +
                        " THEN printf('%.200c', 'x') ELSE abs(-9223372036854775807 - 1) END AS t FROM n",
                    "Failed to run the query: integer overflow"},
        LateFailure{"InALaterStatement", MANY + "SELECT printf('%.200c', 'x') AS t FROM n; SELECT * FROM missing",
                    "Failed to prepare the query: no such table: missing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
