// Text across the bridge: an escaped lone surrogate in a message reads as U+FFFD rather
// than failing the call, pairs and other escapes stay as they are, and invalid UTF-8 in
// an answer is written with U+FFFD in its place.
#include "platform/shell/json.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qv::shell;

struct ParseCase {
  std::string name;
  std::string message;
  std::string text;  // the "t" member as UTF-8
};

class MessageParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MessageParsing, ReadsTheText) {
  auto parsed = parse_message(GetParam().message);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ((*parsed)["t"].get<std::string>(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageParsing,
    ::testing::Values(ParseCase{"lone_high", R"({"t":"a\ud83d"})", "a\xEF\xBF\xBD"},
                      ParseCase{"lone_low", R"({"t":"\ude00b"})", "\xEF\xBF\xBD" "b"},
                      ParseCase{"high_then_high", R"({"t":"\ud83d\ud83d\ude00"})", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
                      ParseCase{"pair_kept", R"({"t":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
                      ParseCase{"upper_case_hex", R"({"t":"\uD83D"})", "\xEF\xBF\xBD"},
                      ParseCase{"escaped_backslash_not_an_escape", R"({"t":"\\ud83d"})", "\\ud83d"},
                      ParseCase{"ordinary_escape", R"({"t":"\u00e9\n"})", "\xC3\xA9\n"}),
    [](const auto& info) { return info.param.name; });

TEST(MessageParsing, RejectsWhatIsNotJson) {
  for (const char* text : {"{\"t\":", "", "{\"t\":1} x", "{\"t\":\"\xFF\"}", "{\"t\":\"a\nb\"}", "[1,]"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_message(text).ok());
  }
}

// Numbers keep the kinds the SQL service binds by: integers that fit 64 bits as
// integers ("-0" among them), everything else as a real.
TEST(MessageParsing, NumbersKeepTheirKind) {
  auto parsed = parse_message(R"({"a":-0,"b":-0.0,"c":18446744073709551615,"d":-5,"e":1e2,"f":18446744073709551616})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const Json& v = *parsed;
  EXPECT_TRUE(v["a"].is_number_integer() && !v["a"].is_number_float() && v["a"].get<std::int64_t>() == 0);
  EXPECT_TRUE(v["b"].is_number_float());
  EXPECT_TRUE(v["c"].is_number_unsigned());
  EXPECT_EQ(v["d"].get<std::int64_t>(), -5);
  EXPECT_TRUE(v["e"].is_number_float());
  EXPECT_TRUE(v["f"].is_number_float());
}

std::string nested(std::size_t depth, char open, char close, std::string_view inner = "") {
  return std::string(depth, open) + std::string(inner) + std::string(depth, close);
}

// Up to the limit a message reads whole; deeper, it is refused by the reader itself,
// before anything recursive (a copy, a dump) meets it.
TEST(MessageParsing, NestingIsReadUpToTheLimitAndRefusedBeyond) {
  const std::string too_deep = "the message is nested more than 512 levels deep";
  struct Row {
    std::string name, message, read;  // the message as compact JSON, or the error text
  };
  const std::string objects = nested(MESSAGE_DEPTH_LIMIT - 1, '[', ']', R"({"a":1})");
  for (const Row& row : std::vector<Row>{
           {"arrays_at_the_limit", nested(MESSAGE_DEPTH_LIMIT, '[', ']'), nested(MESSAGE_DEPTH_LIMIT, '[', ']')},
           {"object_at_the_limit", objects, objects},
           {"one_level_more", nested(MESSAGE_DEPTH_LIMIT + 1, '[', ']'), too_deep},
           {"unclosed_deep", std::string(100000, '['), too_deep},
           {"deep_values_list", R"({"cmd":"plugin:sql|execute","args":{"values":)" + nested(100000, '[', ']') + "}}",
            too_deep},
       }) {
    SCOPED_TRACE(row.name);
    auto parsed = parse_message(row.message);
    EXPECT_EQ(parsed ? to_json_text(*parsed) : parsed.error(), row.read);
  }
  auto call = parse_call_message(nested(200000, '[', ']'));
  ASSERT_FALSE(call.ok());
  EXPECT_EQ(call.error(), too_deep);
}

TEST(MessageParsing, MembersKeepTheLastOfARepeatedName) {
  auto members = parse_message(R"({"k":1,"list":[true,null,{"x":"y"}],"k":2})");
  ASSERT_TRUE(members.ok());
  EXPECT_EQ(to_json_text(*members), R"({"k":2,"list":[true,null,{"x":"y"}]})");
}

struct CallMessageCase {
  std::string name;
  std::string message;
  std::string read;  // "cmd args" as compact JSON, or the error text
};

class CallMessages : public ::testing::TestWithParam<CallMessageCase> {};

TEST_P(CallMessages, NameAndArgumentsOrTheReason) {
  auto read = parse_call_message(GetParam().message);
  EXPECT_EQ(read ? read->cmd + " " + to_json_text(read->args) : read.error(), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallMessages,
    ::testing::Values(CallMessageCase{"with_arguments", R"({"cmd":"c","args":{"a":[1]}})", R"(c {"a":[1]})"},
                      CallMessageCase{"arguments_missing", R"({"cmd":"c"})", "c {}"},
                      CallMessageCase{"arguments_null", R"({"cmd":"c","args":null})", "c {}"},
                      CallMessageCase{"other_members_ignored", R"({"x":1,"cmd":"c","args":{}})", "c {}"},
                      CallMessageCase{"not_json", "{", "the message is not valid JSON"},
                      CallMessageCase{"not_an_object", R"(["c"])", "no command name"},
                      CallMessageCase{"no_name", R"({"args":{}})", "no command name"},
                      CallMessageCase{"name_not_text", R"({"cmd":5})", "no command name"},
                      CallMessageCase{"arguments_a_list", R"({"cmd":"c","args":[1]})", "arguments are not an object"},
                      CallMessageCase{"arguments_text", R"({"cmd":"c","args":"a"})", "arguments are not an object"}),
    [](const auto& info) { return info.param.name; });

TEST(AnswerWriting, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(json_string("a\xFF" "b"), "\"a\xEF\xBF\xBD" "b\"");
  EXPECT_EQ(to_json_text(Json{{"k", "\xC3"}}), "{\"k\":\"\xEF\xBF\xBD\"}");
}

TEST(AnswerWriting, EscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(json_string("\"\\/\x01\n\xC3\xA9\xE2\x82\xAC"), "\"\\\"\\\\/\\u0001\\n\xC3\xA9\xE2\x82\xAC\"");
}

}  // namespace
