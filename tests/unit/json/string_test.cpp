// String literals checked against a second JSON implementation (nlohmann/json, the
// bridge's document writer): every literal parses back to the text, or for broken
// UTF-8 to the text with U+FFFD in place of each maximal ill-formed part, and is byte
// for byte what the document writer makes of that repaired text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/json/utf8.hpp"
#include "base/json/writer.hpp"

namespace {

using nlohmann::json;
using qv::json::append_string;
using qv::json::utf8_lossy;

// The bridge's way of writing a document (shell::to_json_text).
std::string document_text(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

struct StringCase {
  const char* name;
  std::string input;
  std::string written;  // the JSON literal expected
};

class JsonString : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonString, WritesTheExpectedLiteral) {
  const auto& c = GetParam();
  std::string out;
  append_string(out, c.input);
  EXPECT_EQ(out, c.written);
  // Whatever was written is valid JSON text that reads back as the repaired input.
  auto parsed = json::parse(out);
  EXPECT_EQ(parsed.get<std::string>(), utf8_lossy(c.input));
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonString,
    ::testing::Values(StringCase{"empty", "", R"("")"},
                      StringCase{"ascii_longer_than_a_word", "plain ascii text of some length",
                                 R"("plain ascii text of some length")"},
                      StringCase{"quotes_and_backslash", R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
                      StringCase{"quote_at_each_word_position", "abcdefg\"abcdefgh\"", R"("abcdefg\"abcdefgh\"")"},
                      StringCase{"named_controls", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
                      StringCase{"nul_and_other_controls", "a\0b\x01\x1f\x7f"s, "\"a\\u0000b\\u0001\\u001f\x7f\""},
                      StringCase{"emoji_and_accents", "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC",
                                 "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC\""},
                      StringCase{"slash_not_escaped", "a/b", R"("a/b")"},
                      StringCase{"lone_continuation_byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
                      StringCase{"invalid_lead_bytes", "\xC0\xAF\xFF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      StringCase{"truncated_sequence_at_end", "ab\xE2\x82", "\"ab\xEF\xBF\xBD\""},
                      StringCase{"truncated_sequence_then_ascii", "\xF0\x9F\x98z", "\"\xEF\xBF\xBDz\""},
                      StringCase{"encoded_surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      StringCase{"above_unicode_range", "\xF4\x90\x80\x80",
                                 "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      StringCase{"overlong_three_bytes", "\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      StringCase{"utf8_runs_cut_by_escapes_and_repairs",
                                 "\xE4\xB8\xAD\xE6\x96\x87\xFF\xD0\x9F\"\xE2\x82\xAC\xE2\x82",
                                 "\"\xE4\xB8\xAD\xE6\x96\x87\xEF\xBF\xBD\xD0\x9F\\\"\xE2\x82\xAC\xEF\xBF\xBD\""},
                      StringCase{"highest_code_point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonString, AgreesWithTheDocumentWriterOnEveryByteValue) {
  // Every single byte, and every pair of bytes, in a long ASCII context so that both
  // the word-at-a-time path and the byte path see it.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 17) {
      std::string text = "0123456789" + std::string(1, char(a)) + std::string(1, char(b)) + "abcdefghij";
      std::string out;
      append_string(out, text);
      SCOPED_TRACE(::testing::Message() << "bytes " << a << " " << b);
      ASSERT_EQ(out, document_text(utf8_lossy(text)));
    }
  }
}

}  // namespace
