// The model-server client against a stand-in server on loopback: every row of the
// failure table for both operations, the request as the server receives it, and calls
// that overlap.
#include "analysis/client.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "analysis/texts.hpp"
#include "fake_server.hpp"

namespace qv::analysis {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::Connection;
using testing::FakeServer;
using testing::ReceivedRequest;
using testing::Script;
using testing::head_with_length;
using testing::respond;

// Long enough for any exchange that ends by itself on a loaded machine.
constexpr auto PATIENT = 30s;
// For exchanges that must run into the time-out after the head has arrived.
constexpr auto AFTER_HEAD = 3s;
// For exchanges that must run into the time-out before any head.
constexpr auto BEFORE_HEAD = 500ms;

// The result of an operation, flattened for comparison: a value or an error text.
struct Outcome {
  // `ok` tells whether `text` is the value or the error code.
  bool ok;
  std::string text;
  bool operator==(const Outcome&) const = default;
};
// Lets gtest print an Outcome in a failure message: its kind first, then its text quoted.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << (o.ok ? "value " : "error ") << ::testing::PrintToString(o.text);
}
Outcome value(std::string text) { return {true, std::move(text)}; }
Outcome error(std::string_view code) { return {false, std::string(code)}; }
// Flattening lets one EXPECT_EQ compare value cases and error cases alike.
Outcome outcome_of(const Result<std::string>& r) { return r ? value(*r) : error(r.error()); }

// A complete answer through respond: status, content type and body.
Script answer(int status, std::string body, std::string type = "application/json") {
  return [=](const ReceivedRequest&, Connection& c) { respond(c, status, body, type); };
}
// Sends exactly these bytes, then holds the connection open. The client must decide from them
// alone or run into its time-out.
Script raw(std::string bytes) {
  return [=](const ReceivedRequest&, Connection& c) {
    c.send(bytes);
    c.hold();
  };
}

// `timeout` stays PATIENT unless the case must run into the time-out.
struct GenerateCase {
  const char* name;
  Script script;
  Outcome expected;
  std::chrono::milliseconds timeout = PATIENT;
};

class GenerateAgainstServer : public ::testing::TestWithParam<GenerateCase> {};

// The case's script answers the one request that generate makes.
TEST_P(GenerateAgainstServer, GivesTheReplyOrItsFailureCode) {
  const auto& c = GetParam();
  FakeServer server(c.script);
  EXPECT_EQ(outcome_of(generate("prompt", server.endpoint(), "model", c.timeout)), c.expected);
}

// Depth 2 gives "[[]]". The cases below use 100,000 levels inside a member and a million as the
// whole body.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The reply is the "response" string unchanged, with escapes resolved. A repeated member replaces
// the earlier one, and the status is not looked at. Valid JSON without a string "response" gives
// OLLAMA_EMPTY, even a million levels deep. A body that is not valid JSON, or that ends early
// after the head, gives OLLAMA_BAD_RESPONSE. No final head at all gives OLLAMA_OFFLINE, whether
// from a time-out, a lone 100 Continue, a close or an answer that is not HTTP.
INSTANTIATE_TEST_SUITE_P(
    Replies, GenerateAgainstServer,
    ::testing::Values(
        GenerateCase{"reply_text", answer(200, R"({"model":"m","response":"hello","done":true})"), value("hello")},
        GenerateCase{"empty_reply_text", answer(200, R"({"response":""})"), value("")},
        GenerateCase{"reply_kept_unchanged", answer(200, R"({"response":"  a\n\"b\"\u00e9/ "})"),
                     value("  a\n\"b\"\u00e9/ ")},
        GenerateCase{"escaped_nul_in_reply", answer(200, R"({"response":"a\u0000b"})"), value("a\0b"s)},
        GenerateCase{"surrogate_pair", answer(200, R"({"response":"\ud83d\ude00"})"), value("\U0001F600")},
        GenerateCase{"later_member_replaces_earlier", answer(200, R"({"response":"a","response":"b"})"),
                     value("b")},
        GenerateCase{"other_member_nested_deeply",
                     answer(200, R"({"context":)" + nested_arrays(100000) + R"(,"response":"ok"})"), value("ok")},
        GenerateCase{"status_is_not_looked_at", answer(503, R"({"response":"busy"})"), value("busy")},
        GenerateCase{"chunked_body",
                     raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                         "6\r\n{\"resp\r\n10\r\nonse\":\"chunks\"}\r\n0\r\n\r\n"),
                     value("chunks")},
        GenerateCase{"interim_head_then_final_head",
                     raw("HTTP/1.1 100 Continue\r\n\r\n" + head_with_length(200, 17) + R"({"response":"ok"})"),
                     value("ok")},
        GenerateCase{"error_object_without_response", answer(404, R"({"error":"model 'x' not found"})"),
                     error(OLLAMA_EMPTY)},
        GenerateCase{"response_is_a_number", answer(200, R"({"response":42})"), error(OLLAMA_EMPTY)},
        GenerateCase{"response_is_null", answer(200, R"({"response":null})"), error(OLLAMA_EMPTY)},
        GenerateCase{"later_non_string_replaces_string", answer(200, R"({"response":"a","response":[]})"),
                     error(OLLAMA_EMPTY)},
        GenerateCase{"array_body", answer(200, R"(["response","x"])"), error(OLLAMA_EMPTY)},
        GenerateCase{"string_body", answer(200, R"("response")"), error(OLLAMA_EMPTY)},
        GenerateCase{"deeply_nested_body", answer(200, nested_arrays(1000000)), error(OLLAMA_EMPTY)},
        GenerateCase{"plain_text_500", answer(500, "Internal Server Error", "text/plain"),
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"empty_body", answer(200, ""), error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"cut_json", answer(200, R"({"response":"hel)"), error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"text_after_value", answer(200, R"({"response":"x"} {})"), error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"invalid_utf8_in_body", answer(200, "{\"response\":\"caf\xE9\"}"),
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"invalid_utf8_in_other_member", answer(200, "{\"x\":\"\xC0\xAF\",\"response\":\"a\"}"),
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"escaped_lone_high_surrogate", answer(200, R"({"response":"a\ud800b"})"),
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"escaped_lone_low_surrogate", answer(200, R"({"response":"\udc00"})"),
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"connection_closed_mid_body",
                     [](const ReceivedRequest&, Connection& c) {
                       // The head promises 100 bytes, nine follow, then an orderly close. This is
                       // a short body, not a missing head.
                       c.send(head_with_length(200, 100) + R"({"respon)");
                       c.close();
                     },
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"connection_reset_mid_body",
                     [](const ReceivedRequest&, Connection& c) {
                       c.send(head_with_length(200, 100) + R"({"respon)");
                       // The pause gives the client time to take in the head before the reset, so
                       // the case tests a reset that comes after the head.
                       std::this_thread::sleep_for(50ms);
                       c.reset();
                     },
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"chunked_body_broken_off",
                     [](const ReceivedRequest&, Connection& c) {
                       // One five-byte chunk arrives, then the close, with no last chunk.
                       c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"res\r\n");
                       c.close();
                     },
                     error(OLLAMA_BAD_RESPONSE)},
        GenerateCase{"time_out_while_body_trickles",
                     [](const ReceivedRequest&, Connection& c) {
                       c.send(head_with_length(200, 100) + R"({"respon)");
                       // Held open after the head, so the AFTER_HEAD time-out ends the call as a
                       // bad response rather than as offline.
                       c.hold();
                     },
                     error(OLLAMA_BAD_RESPONSE), AFTER_HEAD},
        GenerateCase{"time_out_before_head", [](const ReceivedRequest&, Connection& c) { c.hold(); },
                     error(OLLAMA_OFFLINE), BEFORE_HEAD},
        GenerateCase{"time_out_inside_head", raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"),
                     error(OLLAMA_OFFLINE), BEFORE_HEAD},
        GenerateCase{"time_out_after_interim_head", raw("HTTP/1.1 100 Continue\r\n\r\n"),
                     error(OLLAMA_OFFLINE), BEFORE_HEAD},
        GenerateCase{"closed_without_answer", [](const ReceivedRequest&, Connection& c) { c.close(); },
                     error(OLLAMA_OFFLINE)},
        GenerateCase{"answer_that_is_no_http", raw("SSH-2.0-OpenSSH_9.2\r\n\r\n"), error(OLLAMA_OFFLINE)}),
    [](const auto& info) { return info.param.name; });

// The largest reply that is read is read whole.
TEST(Generate, ReadsAReplyAsLargeAsTheCapWhole) {
  // The wrapper takes 13 bytes before the text and 2 after it. The text is therefore
  // MAX_REPLY_BYTES minus 15 bytes, and the body hits the cap exactly.
  std::string body = R"({"response":")";
  const std::string text(MAX_REPLY_BYTES - body.size() - 2, 'a');
  body.append(text).append(R"("})");
  ASSERT_EQ(body.size(), MAX_REPLY_BYTES);
  FakeServer server([&body](const ReceivedRequest&, Connection& c) { respond(c, 200, body); });
  const auto reply = generate("prompt", server.endpoint(), "model", PATIENT);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->size(), text.size());
  // Compared whole, so no byte at the end was dropped.
  EXPECT_EQ(*reply, text);
}

// A reply past the cap is a bad response, given at once: a body longer by one byte, a
// length announced far beyond it and never sent, a chunked body that never ends. The
// client stops reading at the cap, so the endless one has sent little more than that
// (the sockets' buffers) when its connection is gone.
TEST(Generate, AReplyPastTheCapIsABadResponseReadNoFurther) {
  std::string past = R"({"response":")";
  // One letter more than the case above, so the body is MAX_REPLY_BYTES + 1.
  past.append(MAX_REPLY_BYTES - past.size() - 1, 'a').append(R"("})");
  ASSERT_EQ(past.size(), MAX_REPLY_BYTES + 1);
  // Shared and atomic because the script adds to it on the server's side, while the test reads it
  // after each server is gone.
  auto sent = std::make_shared<std::atomic<std::size_t>>(0);
  struct Row {
    const char* name;
    Script script;
  };
  // Three ways past the cap: one byte over; 1 GiB announced and never sent; and a chunked body of
  // up to 1024 chunks of 1 MiB each.
  for (const Row& row : std::vector<Row>{
           {"one_byte_past", answer(200, past)},
           {"announced_past_never_sent", raw(head_with_length(200, std::size_t(1) << 30))},
           {"endless_chunked_body",
            [sent](const ReceivedRequest&, Connection& c) {
              // "100000" is the hex size of the 1 << 20 spaces that follow.
              const std::string chunk = "100000\r\n" + std::string(1 << 20, ' ') + "\r\n";
              // The first chunk, 13 bytes ("d" in hex), opens the response string. The spaces that
              // follow keep the body inside that string.
              bool open = c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nd\r\n{\"response\":\"\r\n");
              // Stops as soon as a send fails, that is, once the client has closed the connection.
              for (std::size_t i = 0; open && i < 1024; ++i) {
                open = c.send(chunk);
                // Only chunks that were fully sent are counted.
                if (open) *sent += chunk.size();
              }
              c.close();
            }},
       }) {
    SCOPED_TRACE(row.name);
    FakeServer server(row.script);
    const auto started = std::chrono::steady_clock::now();
    // This call uses the real time-out, so the cap must end it, not the clock.
    EXPECT_EQ(outcome_of(generate("prompt", server.endpoint(), "model", GENERATE_TIMEOUT)), error(OLLAMA_BAD_RESPONSE));
    // Each row must finish within 20 s, including those whose body would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  }
  // The bound is 64 MiB against the 1 GiB the endless row could send, so it shows the client
  // stopped reading near the cap.
  EXPECT_LT(sent->load(), std::size_t(64) << 20) << "bytes the server sent before the client let go";
}

// The request as the server receives it, byte for byte.
TEST(Generate, SendsTheBodyAsCompactJsonWithKeysInByteOrder) {
  FakeServer server(answer(200, R"({"response":"ok"})"));
  // A quote, a backslash, a line feed and a non-ASCII letter test escaping in the model field too.
  const std::string model = "llama\"3\\.2\n\u00e9";
  // Over 1 MiB, past the size from which libcurl would otherwise ask for "100 Continue".
  std::string prompt = "Quote \" backslash \\ slash / tab \t line\r\n nul "s + '\0' + " esc \x1b del \x7f \u00e9\U0001F600 ";
  std::string escaped_prompt = R"(Quote \" backslash \\ slash / tab \t line\r\n nul \u0000 esc \u001b del )"
                               "\x7f \u00e9\U0001F600 ";
  // 110,000 runs of ten digits add 1,100,000 bytes, past 1 MiB (1,048,576).
  for (int i = 0; i < 110'000; ++i) {
    prompt += "0123456789";
    escaped_prompt += "0123456789";
  }
  ASSERT_TRUE(generate(prompt, server.endpoint(), model, PATIENT));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/generate");
  ASSERT_NE(request.header("content-type"), nullptr);
  EXPECT_EQ(*request.header("content-type"), "application/json");
  // No Expect header, so the client does not wait for an interim answer before it sends the body.
  EXPECT_EQ(request.header("expect"), nullptr);
  // The keys come in byte order: model, options, prompt, stream. options holds max_tokens 300 and
  // temperature 0.3, and stream is false.
  EXPECT_EQ(request.body, R"({"model":"llama\"3\\.2\n)" "\u00e9" R"(","options":{"max_tokens":300,"temperature":0.3},"prompt":")" +
                              escaped_prompt + R"(","stream":false})");
  ASSERT_NE(request.header("content-length"), nullptr);
  // The length header matches the body, so the body was sent with a known length rather than in
  // chunks.
  EXPECT_EQ(*request.header("content-length"), std::to_string(request.body.size()));
}

TEST(Generate, EmptyModelAndPromptAreStillSent) {
  FakeServer server(answer(200, R"({"response":"ok"})"));
  // An empty model and an empty prompt are sent as empty strings, not dropped.
  ASSERT_TRUE(generate("", server.endpoint(), "", PATIENT));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body,
            R"({"model":"","options":{"max_tokens":300,"temperature":0.3},"prompt":"","stream":false})");
}

struct AddressCase {
  const char* name;
  std::string suffix;  // after "http://127.0.0.1:PORT"
  std::string generate_target;
  std::string tags_target;
};

class AddressAsTyped : public ::testing::TestWithParam<AddressCase> {};

// The API path is appended to the endpoint as typed. A trailing slash therefore gives "//", and
// dot segments stay.
TEST_P(AddressAsTyped, PathFollowsTheEndpointUnchanged) {
  const auto& c = GetParam();
  FakeServer server(answer(200, R"({"response":"ok"})"));
  EXPECT_TRUE(generate("p", server.endpoint() + c.suffix, "m", PATIENT));
  // check_reachable makes the second request: a GET of the tags path with no body.
  EXPECT_EQ(check_reachable(server.endpoint() + c.suffix, PATIENT).value(), true);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, c.generate_target);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, c.tags_target);
  EXPECT_EQ(requests[1].body, "");
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, AddressAsTyped,
    ::testing::Values(AddressCase{"bare", "", "/api/generate", "/api/tags"},
                      AddressCase{"trailing_slash", "/", "//api/generate", "//api/tags"},
                      AddressCase{"own_path", "/ollama", "/ollama/api/generate", "/ollama/api/tags"},
                      AddressCase{"own_path_with_slash", "/v1/", "/v1//api/generate", "/v1//api/tags"},
                      AddressCase{"dot_segments_kept", "/a/../b", "/a/../b/api/generate", "/a/../b/api/tags"}),
    [](const auto& info) { return info.param.name; });

struct UnusableCase {
  const char* name;
  std::string endpoint;
};

class Unreachable : public ::testing::TestWithParam<UnusableCase> {};

// An unusable endpoint is an error for generate, but only a plain false for check_reachable, never
// an error.
TEST_P(Unreachable, GenerateIsOfflineAndTheTestFalse) {
  const auto& c = GetParam();
  EXPECT_EQ(outcome_of(generate("p", c.endpoint, "m", PATIENT)), error(OLLAMA_OFFLINE));
  const auto reachable = check_reachable(c.endpoint, PATIENT);
  ASSERT_TRUE(reachable) << reachable.error();
  EXPECT_FALSE(*reachable);
}

const std::string refused = "127.0.0.1:" + std::to_string(testing::refused_port());

// 99999 is past the largest port, 65535. The s suffix keeps the NUL in "embedded_nul", so the
// string goes on after it.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Unreachable,
    ::testing::Values(UnusableCase{"refused_port", "http://" + refused},
                      UnusableCase{"empty", ""},
                      UnusableCase{"no_scheme", refused},
                      UnusableCase{"other_scheme", "ftp://" + refused},
                      UnusableCase{"unknown_scheme", "gopher+x://" + refused},
                      UnusableCase{"not_a_url", "not a url"},
                      UnusableCase{"scheme_without_host", "http://"},
                      UnusableCase{"bad_port", "http://127.0.0.1:99999"},
                      UnusableCase{"embedded_nul", "http://" + refused + "\0/x"s}),
    [](const auto& info) { return info.param.name; });

TEST(Unreachable, TlsToAServerWithoutTlsIsOffline) {
  FakeServer server(answer(200, R"({"response":"ok"})"));
  // Same server and port, but with https, so the client opens with a TLS handshake.
  const auto endpoint = "https://127.0.0.1:" + std::to_string(server.port());
  // The server waits for a request line that never comes: no head can ever arrive.
  EXPECT_EQ(outcome_of(generate("p", endpoint, "m", BEFORE_HEAD)), error(OLLAMA_OFFLINE));
  // check_reachable also gives false here, not an error.
  EXPECT_EQ(check_reachable(endpoint, BEFORE_HEAD).value(), false);
}

// Name look-ups must not leave the machine: the test runs itself again in a network
// namespace of its own that has only loopback.
TEST(UnresolvableHost, IsOfflineAndUnreachable) {
  // Set only in the run inside the namespace, which tells the two runs apart.
  if (std::getenv("QV_LOOPBACK_NAMESPACE") == nullptr) {
    // A dry run of unshare tells whether this machine allows network namespaces at all.
    if (std::system("unshare -n sh -c 'ip link set lo up' >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "network namespaces are not available here";
    }
    char self[4096];
    // readlink does not end the path with a NUL, hence the byte kept free and the NUL written
    // next.
    const auto length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // Runs the same binary again with loopback up and only this test selected. sh takes the quoted
    // path as $0 and execs it.
    const std::string command =
        "QV_LOOPBACK_NAMESPACE=1 unshare -n sh -c 'ip link set lo up && exec \"$0\" "
        "--gtest_filter=UnresolvableHost.IsOfflineAndUnreachable' '" + std::string(self) + "'";
    const int status = std::system(command.c_str());
    // system returns a wait status; only a normal exit with code 0 passes.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run inside the namespace failed";
    // The outer run ends here; its result is the inner run's.
    return;
  }
  // Names under .invalid never resolve, and inside the namespace a look-up cannot leave loopback.
  const std::string endpoint = "http://quorvanel-no-such-host.invalid:11434";
  EXPECT_EQ(outcome_of(generate("p", endpoint, "m", PATIENT)), error(OLLAMA_OFFLINE));
  EXPECT_EQ(check_reachable(endpoint, PATIENT).value(), false);
}

TEST(Generate, IgnoresProxySettingsOfTheEnvironment) {
  FakeServer server(answer(200, R"({"response":"direct"})"));
  // Every proxy points at the refused port, so a client that used one would get no answer.
  const std::string proxy = "http://" + refused;
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) setenv(name, proxy.c_str(), 1);
  const auto reply = generate("p", server.endpoint(), "m", PATIENT);
  const auto reachable = check_reachable(server.endpoint(), PATIENT);
  // Unset before any check, so the variables never outlive this test.
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(name);
  EXPECT_EQ(outcome_of(reply), value("direct"));
  EXPECT_EQ(reachable.value(), true);
}

struct StatusCase {
  int status;
  bool reachable;
};

class CheckStatus : public ::testing::TestWithParam<StatusCase> {};

// Only statuses 200 to 299 count as reachable.
TEST_P(CheckStatus, TrueExactlyFor2xx) {
  FakeServer server(answer(GetParam().status, R"({"models":[]})"));
  const auto reachable = check_reachable(server.endpoint(), PATIENT);
  ASSERT_TRUE(reachable) << reachable.error();
  EXPECT_EQ(*reachable, GetParam().reachable);
}

// 299 and 301 mark the edges; a redirect counts as unreachable.
INSTANTIATE_TEST_SUITE_P(Statuses, CheckStatus,
                         ::testing::Values(StatusCase{200, true}, StatusCase{204, true}, StatusCase{299, true},
                                           StatusCase{301, false}, StatusCase{404, false},
                                           StatusCase{500, false}, StatusCase{503, false}),
                         [](const auto& info) { return std::to_string(info.param.status); });

TEST(Check, InterimHeadDoesNotCount) {
  // The interim 100 is passed over, and the final 200 decides.
  FakeServer server(raw("HTTP/1.1 100 Continue\r\n\r\n" + head_with_length(200, 0)));
  EXPECT_EQ(check_reachable(server.endpoint(), PATIENT).value(), true);
  FakeServer interim_only(raw("HTTP/1.1 100 Continue\r\n\r\n"));
  // An interim head alone is no answer, so the check is false once the time-out passes.
  EXPECT_EQ(check_reachable(interim_only.endpoint(), BEFORE_HEAD).value(), false);
}

TEST(Check, NoHeadBeforeTheTimeOutIsFalse) {
  FakeServer server([](const ReceivedRequest&, Connection& c) { c.hold(); });
  // No head within the time-out gives false, not an error.
  EXPECT_EQ(check_reachable(server.endpoint(), BEFORE_HEAD).value(), false);
}

// With its real 5 s: the head decides, the body that never comes is not waited for.
TEST(Check, DecidesAtTheHeadAndDropsTheBody) {
  // Written by the server's handler and read only after the block has closed the server.
  bool dropped = false;
  {
    FakeServer server([&dropped](const ReceivedRequest&, Connection& c) {
      // The head promises 1000 bytes and one follows.
      c.send(head_with_length(200, 1000) + "{");
      // hold returns true when the client drops the connection within the 60 s.
      dropped = c.hold(60s);
    });
    // check_ollama uses its real time-out, and the head alone must decide the result.
    EXPECT_EQ(check_ollama(server.endpoint()).value(), true);
  }
  EXPECT_TRUE(dropped) << "the client kept the connection open";
}

// With its real 5 s: an answer after 6 s comes too late.
TEST(Check, AnswerAfterSixSecondsIsFalse) {
  FakeServer server([](const ReceivedRequest&, Connection& c) {
    // When the client leaves before 6 s, nothing is sent.
    if (c.hold(6s)) return;  // the client gave up first, as it must
    respond(c, 200, R"({"models":[]})");
  });
  // The answer would come after the 5 s time-out, so the check is false.
  EXPECT_EQ(check_ollama(server.endpoint()).value(), false);
}

TEST(Overlap, EachCallGetsItsOwnAnswer) {
  // Eight generate calls, each held by the server until all have arrived.
  constexpr int calls = 8;
  std::mutex mutex;
  std::condition_variable all_in;
  int arrived = 0;
  // Stays true unless some handler gave up waiting for the others.
  bool overlapped = true;
  FakeServer server([&](const ReceivedRequest& request, Connection& c) {
    // The reachability GET is answered at once and is not counted among the calls.
    if (request.method == "GET") return respond(c, 200, "{}");
    {
      // Answer only once every call is waiting, so they are certainly in flight together.
      std::unique_lock lock(mutex);
      ++arrived;
      all_in.notify_all();
      // Waits up to 20 s for all eight. The server must run its handlers at the same time for the
      // eight to meet.
      if (!all_in.wait_for(lock, 20s, [&] { return arrived == calls; })) overlapped = false;
    }
    // The answer echoes the prompt, so each reply shows which request it answers.
    const auto prompt = nlohmann::json::parse(request.body).at("prompt").get<std::string>();
    respond(c, 200, nlohmann::json{{"response", "echo " + prompt}}.dump());
  });
  // Pre-filled with a failure, so a call that never stored its reply fails the check.
  std::vector<Result<std::string>> replies(calls, Result<std::string>(fail("not run")));
  std::vector<std::thread> threads;
  for (int i = 0; i < calls; ++i) {
    // i is captured by value, so each thread writes only its own slot.
    threads.emplace_back([&, i] { replies[i] = generate("prompt " + std::to_string(i), server.endpoint(), "m", PATIENT); });
  }
  // A reachability test while every generate call waits.
  const auto reachable = check_reachable(server.endpoint(), PATIENT);
  for (auto& thread : threads) thread.join();
  // False means the calls were never all in flight together, and the replies then prove nothing
  // about overlap.
  EXPECT_TRUE(overlapped);
  EXPECT_EQ(reachable.value(), true);
  for (int i = 0; i < calls; ++i) {
    SCOPED_TRACE(i);
    // Each reply must echo its own prompt, so answers were not crossed between calls.
    EXPECT_EQ(outcome_of(replies[i]), value("echo prompt " + std::to_string(i)));
  }
}

}  // namespace
}  // namespace qv::analysis
