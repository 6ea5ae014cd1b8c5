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
  EXPECT_FALSE(parse_message("{\"t\":").ok());
  EXPECT_FALSE(parse_message("").ok());
}

TEST(AnswerWriting, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(json_string("a\xFF" "b"), "\"a\xEF\xBF\xBD" "b\"");
  EXPECT_EQ(to_json_text(Json{{"k", "\xC3"}}), "{\"k\":\"\xEF\xBF\xBD\"}");
}

TEST(AnswerWriting, EscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(json_string("\"\\/\x01\n\xC3\xA9\xE2\x82\xAC"), "\"\\\"\\\\/\\u0001\\n\xC3\xA9\xE2\x82\xAC\"");
}

}  // namespace
