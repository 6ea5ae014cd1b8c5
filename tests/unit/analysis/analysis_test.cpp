// The analysis record's two JSON forms, the prompt, the reply cleaning, and the command
// end to end against a stand-in model server on loopback.
#include "analysis/analysis.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "analysis/client.hpp"
#include "analysis/texts.hpp"
#include "fake_server.hpp"
#include "print.hpp"

namespace qv::analysis {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::Connection;
using testing::FakeServer;
using testing::ReceivedRequest;
using testing::Script;
using testing::respond;
using List = std::vector<std::string>;

// Time-out for exchanges that end by themselves. It is long enough that a loaded machine never
// turns a reply into a time-out.
constexpr auto PATIENT = 30s;

// Writes `depth` opening brackets, then as many closing ones. Depth 3 gives "[[[]]]": valid JSON
// whose only notable feature is how deep it goes.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// SAMPLE and SAMPLE_OBJECT are one record in its two forms. SAMPLE_OBJECT is byte for byte what
// ai_response_to_json writes for SAMPLE, as WriteRecord checks, so it serves both as reader input
// and as expected writer output.
const AiResponse SAMPLE{"A plan.", {"plan", "work"}, {"Alice"}, {"planning", "teams"}};
const std::string SAMPLE_OBJECT =
    R"({"summary":"A plan.","tags":["plan","work"],"entities":["Alice"],"connections":["planning","teams"]})";

TEST(Prompt, IsTheInstructionAroundTheTextByteForByte) {
  // Pins the combined byte size of the instruction and the text lead, so any edit to either text
  // fails here first.
  EXPECT_EQ(ANALYSIS_PROMPT.size() + PROMPT_TEXT_LEAD.size(), 198u);
  // The text goes between the lead "\n\nText: " and the tail "\n\nJSON:" exactly as given. Its
  // quotes are not escaped, and its trailing line feed and spaces are not trimmed.
  EXPECT_EQ(build_analysis_prompt("My \"note\"\n  "),
            "Analyze this text. Return ONLY valid JSON with keys: summary (1 sentence), tags (3-5 "
            "comma-separated), entities (key terms comma-separated), connections (2-3 related topics "
            "comma-separated).\n\nText: My \"note\"\n  \n\nJSON:");
  // Empty text still gets both the lead and the tail around it.
  EXPECT_EQ(build_analysis_prompt(""), std::string(ANALYSIS_PROMPT) + "\n\nText: \n\nJSON:");
}

// `name` becomes the test's suffix through the last argument of INSTANTIATE_TEST_SUITE_P. `reply`
// is the model's text, and `cleaned` is what must remain of it.
struct CleanCase {
  const char* name;
  std::string reply;
  std::string cleaned;
};

class CleanModelReply : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanModelReply, StripsWhiteSpaceAndFences) {
  const auto& c = GetParam();
  const auto cleaned = clean_model_reply(c.reply);
  EXPECT_EQ(cleaned, c.cleaned);
  // A view into the reply, nothing copied.
  EXPECT_GE(cleaned.data(), c.reply.data());
  EXPECT_LE(cleaned.data() + cleaned.size(), c.reply.data() + c.reply.size());
}

// The cases pin the rules. Lower-case "```json" and bare "```" are stripped at either end,
// repeatedly, while they touch. White space, Unicode spaces included, is trimmed around the whole,
// but a space between two markers stops the stripping, so "```json ```{}" keeps its second marker.
// "```JSON" loses only its grave accents. "````" loses one marker and keeps the last accent.
// Markers inside the text stay, and so do bytes that are not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Replies, CleanModelReply,
    ::testing::Values(CleanCase{"json_fence", "```json\n{}\n```", "{}"},
                      CleanCase{"plain_fence", "```\n{}\n```", "{}"},
                      CleanCase{"upper_case_marker_keeps_letters", "```JSON\n{}\n```", "JSON\n{}"},
                      CleanCase{"repeated_markers", "```json```json``````{}``````", "{}"},
                      CleanCase{"no_trim_between_markers", "```json ```{}", "```{}"},
                      CleanCase{"closing_marker_only", "{} ```", "{}"},
                      CleanCase{"unicode_white_space", "\u00A0\u2003```json\n{}\n```\u3000\r\n", "{}"},
                      CleanCase{"inner_marker_kept", "a ``` b", "a ``` b"},
                      CleanCase{"only_markers", "```json```", ""},
                      CleanCase{"four_grave_accents", "````", "`"},
                      CleanCase{"empty", "", ""},
                      CleanCase{"ill_formed_bytes_kept", "\xFF```\xFE", "\xFF```\xFE"}),
    [](const auto& info) { return info.param.name; });

struct ReadCase {
  const char* name;
  std::string text;
  AiResponse record;
};

class ReadRecord : public ::testing::TestWithParam<ReadCase> {};

// Only an exactly equal record passes. When reading fails, the error text is printed.
TEST_P(ReadRecord, Accepts) {
  const auto& c = GetParam();
  const auto record = ai_response_from_json(c.text);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*record, c.record);
}

// Accepted: an object with the four keys in any order, or an array of exactly four values in the
// order summary, tags, entities, connections. Unknown keys are skipped whatever they hold and
// however often they repeat, and keys match case-sensitively, so "Summary" counts as unknown.
// Values are kept as read: no trimming, no removal of repeats, and escapes are resolved in keys
// too. 127 arrays inside the object make 128 levels, the deepest accepted.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadRecord,
    ::testing::Values(
        ReadCase{"object", SAMPLE_OBJECT, SAMPLE},
        ReadCase{"keys_in_any_order",
                 R"({"connections":["planning","teams"],"entities":["Alice"],"tags":["plan","work"],"summary":"A plan."})",
                 SAMPLE},
        ReadCase{"other_keys_skipped",
                 R"({"x":null,"summary":"s","y":{"summary":1,"tags":[{}]},"tags":[],"Summary":5,)"
                 R"("entities":[],"z":[1,"a",true,-2.5e3],"connections":[],"x":"again"})",
                 {"s", {}, {}, {}}},
        ReadCase{"pretty_with_json_white_space",
                 " \t\r\n{\n  \"summary\": \"\",\n  \"tags\": [ ],\n  \"entities\": [],\n  \"connections\": []\n}\r\n\t ",
                 {"", {}, {}, {}}},
        ReadCase{"array_of_four", R"(["s",["t"],[],[]])", {"s", {"t"}, {}, {}}},
        ReadCase{"values_kept_as_read", R"({"summary":"  spaced  ","tags":[" a ","a","a",""],"entities":[],"connections":[]})",
                 {"  spaced  ", {" a ", "a", "a", ""}, {}, {}}},
        ReadCase{"escapes_resolved_in_keys_and_values",
                 R"({"summ\u0061ry":"\"q\" \u00e9 \ud83d\ude00 \/","tags":["a\nb"],"entities":[],"connections":[]})",
                 {"\"q\" \u00e9 \U0001F600 /", {"a\nb"}, {}, {}}},
        ReadCase{"nul_in_value", R"({"summary":"a\u0000b","tags":[],"entities":[],"connections":[]})",
                 {"a\0b"s, {}, {}, {}}},
        ReadCase{"nesting_at_the_limit",
                 R"({"x":)" + nested_arrays(127) + R"(,"summary":"s","tags":[],"entities":[],"connections":[]})",
                 {"s", {}, {}, {}}}),
    [](const auto& info) { return info.param.name; });

struct RejectCase {
  const char* name;
  std::string text;
};

class RejectRecord : public ::testing::TestWithParam<RejectCase> {};

// Any failure passes; the error text itself is not checked here.
TEST_P(RejectRecord, Rejects) {
  const auto record = ai_response_from_json(GetParam().text);
  EXPECT_FALSE(record) << "read as a record";
}

// Rejected: any top-level value that is not an object or array; a known key given twice, although
// unknown keys may repeat; a missing key, or one in another case; a value of the wrong type; an
// array that is not four values in order; any text or non-JSON white space around the value;
// trailing commas; lone surrogates; bytes that are not UTF-8; a malformed value even under a
// skipped key; and nesting past 128 levels, the outer object counted. The million-level inputs,
// closed or not, must come back as a plain rejection.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RejectRecord,
    ::testing::Values(
        RejectCase{"empty", ""},
        RejectCase{"white_space_only", " \n"},
        RejectCase{"string", R"("summary")"},
        RejectCase{"null", "null"},
        RejectCase{"number", "4"},
        RejectCase{"summary_twice", R"({"summary":"a","summary":"a","tags":[],"entities":[],"connections":[]})"},
        RejectCase{"tags_twice", R"({"summary":"a","tags":[],"entities":[],"connections":[],"tags":[]})"},
        RejectCase{"entities_missing", R"({"summary":"a","tags":[],"connections":[]})"},
        RejectCase{"key_case_differs", R"({"Summary":"a","tags":[],"entities":[],"connections":[]})"},
        RejectCase{"summary_null", R"({"summary":null,"tags":[],"entities":[],"connections":[]})"},
        RejectCase{"summary_number", R"({"summary":1,"tags":[],"entities":[],"connections":[]})"},
        RejectCase{"tags_as_one_string", R"({"summary":"a","tags":"x, y","entities":[],"connections":[]})"},
        RejectCase{"number_in_list", R"({"summary":"a","tags":["x",2],"entities":[],"connections":[]})"},
        RejectCase{"null_in_list", R"({"summary":"a","tags":[],"entities":[null],"connections":[]})"},
        RejectCase{"list_in_list", R"({"summary":"a","tags":[],"entities":[],"connections":[["x"]]})"},
        RejectCase{"connections_null", R"({"summary":"a","tags":[],"entities":[],"connections":null})"},
        RejectCase{"array_of_three", R"(["s",[],[]])"},
        RejectCase{"array_of_five", R"(["s",[],[],[],[]])"},
        RejectCase{"array_out_of_order", R"([[],"s",[],[]])"},
        RejectCase{"array_trailing_comma", R"(["s",[],[],[],])"},
        RejectCase{"sentence_before", "Here you go: " + SAMPLE_OBJECT},
        RejectCase{"text_after", SAMPLE_OBJECT + " Hope this helps!"},
        RejectCase{"second_value_after", SAMPLE_OBJECT + "{}"},
        RejectCase{"non_json_white_space_before", "\u00A0" + SAMPLE_OBJECT},
        RejectCase{"non_json_white_space_after", SAMPLE_OBJECT + "\u3000"},
        RejectCase{"trailing_comma", R"({"summary":"a","tags":[],"entities":[],"connections":[],})"},
        RejectCase{"lone_surrogate", R"({"summary":"\ud800","tags":[],"entities":[],"connections":[]})"},
        RejectCase{"ill_formed_utf8", "{\"summary\":\"\xC3\",\"tags\":[],\"entities\":[],\"connections\":[]}"},
        RejectCase{"malformed_skipped_value", R"({"x":[1,},"summary":"a","tags":[],"entities":[],"connections":[]})"},
        RejectCase{"nesting_past_the_limit",
                   R"({"x":)" + nested_arrays(128) + R"(,"summary":"s","tags":[],"entities":[],"connections":[]})"},
        RejectCase{"million_levels", nested_arrays(1000000)},
        RejectCase{"million_levels_unclosed", std::string(1000000, '[')}),
    [](const auto& info) { return info.param.name; });

// Output is compact and has every key, in the fixed order summary, tags, entities, connections,
// even for an empty record.
TEST(WriteRecord, CompactWithEveryKeyInOrder) {
  EXPECT_EQ(ai_response_to_json({}), R"({"summary":"","tags":[],"entities":[],"connections":[]})");
  EXPECT_EQ(ai_response_to_json(SAMPLE), SAMPLE_OBJECT);
  const AiResponse awkward{"q\" b\\ s/ \n\t\x01\x1f \u00e9\U0001F600", {"a,b", "a,b"}, {""}, {"\x7f"}};
  EXPECT_EQ(ai_response_to_json(awkward),
            R"({"summary":"q\" b\\ s/ \n\t\u0001\u001f )" "\u00e9\U0001F600" R"(","tags":["a,b","a,b"],)"
            R"("entities":[""],"connections":[")" "\x7f" R"("]})");
  // Writing then reading gives back the same record, so the two forms agree even on these
  // characters.
  const auto back = ai_response_from_json(ai_response_to_json(awkward));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, awkward);
}

// ---- the command end to end ----

// A server whose model answers `reply` (the text of the "response" field).
Script model_says(std::string reply) {
  // The reply becomes the "response" member of a JSON body built once, so any text, quotes and
  // line feeds included, arrives escaped. The script captures the finished body by value, so it
  // still works after model_says returns.
  return [body = nlohmann::json{{"response", reply}, {"done", true}}.dump()](const ReceivedRequest&, Connection& c) {
    respond(c, 200, body);
  };
}

struct CommandCase {
  const char* name;
  Script script;
  AiResponse record;
};

class ProcessWithAi : public ::testing::TestWithParam<CommandCase> {};

// PATIENT keeps the time-out out of play, so only the reply decides the record.
TEST_P(ProcessWithAi, GivesARecord) {
  const auto& c = GetParam();
  FakeServer server(c.script);
  const auto record = process_with_ai_within("Some note text here", server.endpoint(), "llama3.2", PATIENT);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*record, c.record);
}

// A reply that reads strictly, bare or in a fence, gives its record. One that does not is read
// line by line, and the expected records pin that reader's odd slices exactly, quotes and commas
// kept inside values. "```JSON" falls through because cleaning leaves "JSON" in front; a repeated
// "summary" falls through because strict reading rejects duplicates. A prose, empty or
// million-level reply yields an empty record, not an error.
INSTANTIATE_TEST_SUITE_P(
    Replies, ProcessWithAi,
    ::testing::Values(
        CommandCase{"bare_object", model_says(SAMPLE_OBJECT), SAMPLE},
        CommandCase{"json_fence", model_says("```json\n" + SAMPLE_OBJECT + "\n```"), SAMPLE},
        CommandCase{"plain_fence", model_says("\n```\n" + SAMPLE_OBJECT + "\n```\n"), SAMPLE},
        CommandCase{"array_of_four", model_says(R"(["One line.",["solo"],[],[]])"), {"One line.", {"solo"}, {}, {}}},
        CommandCase{"fifth_key_ignored",
                    model_says(R"({"summary":"s","tags":["t"],"entities":[],"connections":[],"mood":{"x":[1]}})"),
                    {"s", {"t"}, {}, {}}},
        CommandCase{"upper_case_fence_read_line_by_line",
                    model_says("```JSON\n{\"summary\": \"Short.\", \"tags\": [\"a\"], \"entities\": [], \"connections\": []}\n```"),
                    {"Short.\", \"tags", {}, {}, {}}},
        CommandCase{"sentence_before_read_line_by_line",
                    model_says("Sure! Here is the JSON:\n{\n\"summary\": \"A walk.\",\n\"tags\": [\n\"walk\",\n\"park\"\n"
                               "]\n}"),
                    {"A walk.\",", {"walk", "park"}, {}, {}}},
        CommandCase{"tags_as_string_read_line_by_line",
                    model_says("{\"tags\": \"walk, park\",\n- walk\n\"summary\": \"x\"}"),
                    {"x\"}", {"walk", "summary\": \"x\"}"}, {}, {}}},
        CommandCase{"summary_twice_read_line_by_line",
                    model_says(R"({"summary":"a","summary":"b","tags":[],"entities":[],"connections":[]})"),
                    {"a\",\"summary", {}, {}, {}}},
        CommandCase{"prose_reply", model_says("I cannot help with that."), {"", {}, {}, {}}},
        CommandCase{"empty_reply", model_says(""), {"", {}, {}, {}}},
        CommandCase{"million_levels_read_line_by_line", model_says(nested_arrays(1000000)), {"", {}, {}, {}}}),
    [](const auto& info) { return info.param.name; });

TEST(ProcessWithAi, SendsThePromptAroundTheTextAsGiven) {
  FakeServer server(model_says(SAMPLE_OBJECT));
  // The s suffix keeps "nul\0inside" whole; a plain literal would end at the NUL.
  for (const std::string& text : {""s, "  padded \"text\"\n"s, "nul\0inside"s}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(process_with_ai_within(text, server.endpoint(), "llama3.2", PATIENT));
  }
  // One request arrives per call, in call order, so index 2 holds the text with the NUL.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  const auto prompt_of = [](const ReceivedRequest& r) { return nlohmann::json::parse(r.body).at("prompt").get<std::string>(); };
  const std::string lead = std::string(ANALYSIS_PROMPT) + "\n\nText: ";
  EXPECT_EQ(prompt_of(requests[0]), lead + "\n\nJSON:");
  EXPECT_EQ(prompt_of(requests[1]), lead + "  padded \"text\"\n\n\nJSON:");
  // The NUL reaches the server inside the prompt: it is escaped in the JSON body and restored by
  // parsing that body.
  EXPECT_EQ(prompt_of(requests[2]), lead + "nul\0inside\n\nJSON:"s);
  // The model name is sent as given.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body).at("model"), "llama3.2");
}

TEST(ProcessWithAi, HugeReplyIsReadLineByLine) {
  // As large as a reply is read. Written by hand: only its line feeds need escaping, and
  // a JSON library builds megabytes slowly in a sanitizer build.
  const std::string line = R"(word word word word word word word word word word\n)";
  // The response opens with a line that the line-by-line reader turns into the summary "big".
  // Everything after it is filler.
  std::string body = R"({"response":"summary: big\n)";
  while (body.size() + line.size() + 2 <= MAX_REPLY_BYTES) body += line;
  // The 2 bytes kept free in the loop are for this closing quote and brace, so the body ends at or
  // just under MAX_REPLY_BYTES.
  body += R"("})";
  FakeServer server([&body](const ReceivedRequest&, Connection& c) { respond(c, 200, body); });
  const auto record = process_with_ai_within("text", server.endpoint(), "m", PATIENT);
  ASSERT_TRUE(record) << record.error();
  // Nothing in the filler names tags, entities or connections, so those stay empty.
  EXPECT_EQ(*record, (AiResponse{"big", {}, {}, {}}));
}

TEST(ProcessWithAi, UnreachableServerGivesTheOfflineRecord) {
  const std::string text = "Planning the quarterly roadmap with Alice tomorrow";
  // With the server out of reach, the record is made locally. The summary counts the seven words.
  // The tags are five of those words, lower-cased and in alphabetical order, without "the" and
  // "with".
  const AiResponse offline{"7 words captured", {"alice", "planning", "quarterly", "roadmap", "tomorrow"}, {}, {}};
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::refused_port());
  // A refused port, an empty endpoint and an endpoint without a scheme all count as out of reach.
  // process_with_ai uses its own time-out here.
  for (const std::string& endpoint : {refused, ""s, "localhost:11434"s}) {
    SCOPED_TRACE(endpoint);
    const auto record = process_with_ai(text, endpoint, "llama3.2");
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(*record, offline);
  }
  // A model that says nothing before the time-out counts as unreachable too.
  FakeServer silent([](const ReceivedRequest&, Connection& c) { c.hold(); });
  // 500 ms is short enough that the held connection ends the call through the time-out before any
  // head, which yields the offline record.
  const auto record = process_with_ai_within(text, silent.endpoint(), "llama3.2", 500ms);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*record, offline);
}

struct FailureCase {
  const char* name;
  Script script;
  std::string_view error;
  std::chrono::milliseconds timeout = PATIENT;
};

class ProcessWithAiFails : public ::testing::TestWithParam<FailureCase> {};

// The server's failures come back as the client's error codes rather than as a record.
TEST_P(ProcessWithAiFails, PassesTheCodeOn) {
  const auto& c = GetParam();
  FakeServer server(c.script);
  const auto record = process_with_ai_within("text", server.endpoint(), "m", c.timeout);
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), c.error);
}

// A JSON body without "response" gives OLLAMA_EMPTY, whatever the status. A body that is not valid
// JSON, is too large, or stalls after its head gives OLLAMA_BAD_RESPONSE. A stall after the head
// is therefore an error, while a silence before any head yields the offline record.
INSTANTIATE_TEST_SUITE_P(
    Replies, ProcessWithAiFails,
    ::testing::Values(
        FailureCase{"server_error_object",
                    [](const ReceivedRequest&, Connection& c) { respond(c, 404, R"({"error":"model not found"})"); },
                    OLLAMA_EMPTY},
        FailureCase{"plain_text_500",
                    [](const ReceivedRequest&, Connection& c) { respond(c, 500, "oops", "text/plain"); },
                    OLLAMA_BAD_RESPONSE},
        FailureCase{"invalid_utf8_body",
                    [](const ReceivedRequest&, Connection& c) { respond(c, 200, "{\"response\":\"\xFF\"}"); },
                    OLLAMA_BAD_RESPONSE},
        FailureCase{"escaped_lone_surrogate_in_response",
                    [](const ReceivedRequest&, Connection& c) {
                      // The raw literal sends a backslash, a "u" and four hex digits. Decoding the
                      // body then meets a high surrogate with no low half after it.
                      respond(c, 200, R"({"response":"{\"summary\":\"\ud83d\"}"})");
                    },
                    OLLAMA_BAD_RESPONSE},
        FailureCase{"reply_past_the_cap",
                    [](const ReceivedRequest&, Connection& c) {
                      // The wrapper adds 15 bytes to the MAX_REPLY_BYTES letters, so the body is
                      // 15 bytes past the cap.
                      respond(c, 200, R"({"response":")" + std::string(MAX_REPLY_BYTES, 'a') + R"("})");
                    },
                    OLLAMA_BAD_RESPONSE},
        FailureCase{"body_stalls_after_head",
                    [](const ReceivedRequest&, Connection& c) {
                      // The head promises 50 bytes and only one follows. hold keeps the connection
                      // open, so only the 3 s time-out ends the call.
                      c.send(testing::head_with_length(200, 50) + "{");
                      c.hold();
                    },
                    OLLAMA_BAD_RESPONSE, 3s}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qv::analysis
