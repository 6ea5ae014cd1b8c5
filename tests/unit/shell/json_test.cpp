// Text across the bridge: an escaped lone surrogate in a message reads as U+FFFD rather
// than failing the call, pairs and other escapes stay as they are, and invalid UTF-8 in
// an answer is written with U+FFFD in its place.
#include "platform/shell/json.hpp"

#include <gtest/gtest.h>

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

TEST(MessageParsing, BuildsNestedValuesWithoutRecursion) {
  const std::size_t depth = 200000;
  auto parsed = parse_message(std::string(depth, '[') + std::string(depth, ']'));
  ASSERT_TRUE(parsed.ok());
  auto members = parse_message(R"({"k":1,"list":[true,null,{"x":"y"}],"k":2})");
  ASSERT_TRUE(members.ok());
  EXPECT_EQ(to_json_text(*members), R"({"k":2,"list":[true,null,{"x":"y"}]})");
}

TEST(AnswerWriting, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(json_string("a\xFF" "b"), "\"a\xEF\xBF\xBD" "b\"");
  EXPECT_EQ(to_json_text(Json{{"k", "\xC3"}}), "{\"k\":\"\xEF\xBF\xBD\"}");
}

TEST(AnswerWriting, EscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(json_string("\"\\/\x01\n\xC3\xA9\xE2\x82\xAC"), "\"\\\"\\\\/\\u0001\\n\xC3\xA9\xE2\x82\xAC\"");
}

}  // namespace
