// The pull reader: syntax errors with their texts and positions, strings and escapes
// under both broken-text choices, numbers, wrong-kind descriptions, the nesting limit,
// and skipping of values nested far deeper than any stack would allow.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"

namespace {

using qv::json::BrokenText;
using qv::json::Kind;
using qv::json::Reader;
using qv::json::ReaderOptions;
using qv::json::Writer;

// Options that turn lone surrogate escapes and invalid UTF-8 into the replacement character
// instead of failing. All other options keep their defaults. The ReplacedText suite and the skip
// checks use these options.
ReaderOptions lenient() {
  ReaderOptions options;
  options.lone_surrogates = BrokenText::replace;
  options.invalid_utf8 = BrokenText::replace;
  return options;
}

// Walks any document through the pull interface and writes it back compactly
// (numbers as their describing text), or gives the first error.
qv::Result<qv::Unit> walk(Reader& r, Writer& w) {
  auto kind = r.peek();
  if (!kind) return qv::fail(kind.error());
  switch (*kind) {
    case Kind::null: {
      // read_null yields the same qv::Result<qv::Unit> that walk returns, so its error passes
      // through unchanged. The typed reads below need qv::fail to rewrap theirs.
      auto v = r.read_null();
      if (!v) return v;
      w.null();
      return qv::Unit{};
    }
    case Kind::boolean: {
      auto v = r.read_bool();
      if (!v) return qv::fail(v.error());
      w.boolean(*v);
      return qv::Unit{};
    }
    case Kind::number: {
      auto v = r.read_number();
      if (!v) return qv::fail(v.error());
      // The number is a variant of uint64_t, int64_t or double, tried in that order. Non-negative
      // integers up to 18446744073709551615 and negative ones down to -9223372036854775808 are
      // written back as numbers. A double is written as the string "double " followed by
      // std::to_string of the value.
      if (auto* u = std::get_if<std::uint64_t>(&*v)) w.number(*u);
      else if (auto* i = std::get_if<std::int64_t>(&*v)) w.number(*i);
      else w.string("double " + std::to_string(std::get<double>(*v)));
      return qv::Unit{};
    }
    case Kind::string: {
      std::string s;
      // read_string fills s with the unescaped text. Its qv::Result<qv::Unit> is returned as is.
      auto v = r.read_string(s);
      if (!v) return v;
      w.string(s);
      return qv::Unit{};
    }
    case Kind::array: {
      // After begin_array, each next_element consumes the separator and answers whether another
      // element follows. Its false result ends the array, so no end_array call follows. Trailing
      // or missing commas fail inside next_element.
      if (auto b = r.begin_array(); !b) return b;
      w.begin_array();
      for (;;) {
        auto more = r.next_element();
        if (!more) return qv::fail(more.error());
        if (!*more) break;
        // walk recurses once per open container, so its depth is bounded by the native stack. Only
        // shallow documents are rewritten. The deep ones go through skip.
        if (auto e = walk(r, w); !e) return e;
      }
      w.end_array();
      return qv::Unit{};
    }
    case Kind::object: {
      if (auto b = r.begin_object(); !b) return b;
      w.begin_object();
      for (;;) {
        // next_key yields an empty optional once the closing brace is consumed. Otherwise it
        // yields the key with its escapes already resolved.
        auto key = r.next_key();
        if (!key) return qv::fail(key.error());
        if (!*key) break;
        // The key goes to the writer before walk calls the reader again. The test of string views
        // expects text from the reader to be used before the next call.
        w.key(**key);
        if (auto e = walk(r, w); !e) return e;
      }
      w.end_object();
      return qv::Unit{};
    }
  }
  // Reached only if peek yields a kind outside the listed cases. It gives the function a return on
  // every path.
  return qv::Unit{};
}

// The compact rewrite of a whole document, or its error text.
std::string rewrite(std::string_view text, ReaderOptions options = {}) {
  // The reader holds a view of text, so the caller's string must outlive it.
  Reader r(text, options);
  Writer w;
  // Errors from walk win over finish. finish then fails with "trailing characters" if anything but
  // white space follows the value.
  if (auto e = walk(r, w); !e) return e.error();
  if (auto e = r.finish(); !e) return e.error();
  return w.take();
}

// The error of skipping the whole document, or "ok".
std::string skip(std::string_view text, ReaderOptions options = {}) {
  // skip_value consumes one whole value without building it, yet still checks syntax and string
  // contents. Number range is not checked, so "[1e400]" skips as "ok".
  Reader r(text, options);
  if (auto e = r.skip_value(); !e) return e.error();
  if (auto e = r.finish(); !e) return e.error();
  return "ok";
}

// One syntax case: a name used as the test name, the input text, and the exact error text expected
// from both rewrite and skip.
struct Case {
  const char* name;
  std::string text;
  std::string want;
};

class SyntaxError : public testing::TestWithParam<Case> {};

// Reading and skipping must agree on both the message and the position of every syntax error.
TEST_P(SyntaxError, ReadAndSkipStopAtTheSamePlace) {
  const Case& c = GetParam();
  EXPECT_EQ(rewrite(c.text), c.want);
  EXPECT_EQ(skip(c.text), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, SyntaxError,
    testing::Values(
        Case{"empty", "", "EOF while parsing a value at line 1 column 0"},
        Case{"only_white_space", " \t\r", "EOF while parsing a value at line 1 column 3"},
        Case{"eof_after_line_feed", "\n", "EOF while parsing a value at line 2 column 0"},
        Case{"open_array", "[", "EOF while parsing a list at line 1 column 1"},
        Case{"array_after_element", "[1", "EOF while parsing a list at line 1 column 2"},
        Case{"array_after_comma", "[1,", "EOF while parsing a value at line 1 column 3"},
        Case{"array_trailing_comma", "[1,]", "trailing comma at line 1 column 4"},
        Case{"array_trailing_comma_lines", "[\n  1,\n  ]", "trailing comma at line 3 column 3"},
        Case{"array_missing_comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        Case{"array_leading_comma", "[,1]", "expected value at line 1 column 2"},
        Case{"array_closed_by_brace", "[}", "expected value at line 1 column 2"},
        Case{"open_object", "{", "EOF while parsing an object at line 1 column 1"},
        Case{"object_after_key", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
        Case{"object_missing_colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        Case{"object_after_colon", "{\"a\":", "EOF while parsing a value at line 1 column 5"},
        Case{"object_after_value", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        Case{"object_after_comma", "{\"a\":1,", "EOF while parsing an object at line 1 column 7"},
        Case{"object_missing_comma", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        Case{"object_trailing_comma", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        Case{"object_number_key", "{1:2}", "key must be a string at line 1 column 2"},
        Case{"object_key_after_comma", "{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        Case{"object_closed_by_bracket", "{\"a\":1]", "expected `,` or `}` at line 1 column 7"},
        Case{"literal_cut", "nul", "EOF while parsing a value at line 1 column 3"},
        Case{"literal_wrong", "nulL", "expected ident at line 1 column 4"},
        Case{"literal_split", "tru e", "expected ident at line 1 column 4"},
        Case{"literal_false", "[fals]", "expected ident at line 1 column 6"},
        Case{"no_value", "x", "expected value at line 1 column 1"},
        Case{"byte_order_mark", "\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
        Case{"non_ascii_outside_string", "[\xC3\xA9]", "expected value at line 1 column 2"},
        Case{"nul_byte", std::string("[\0]", 3), "expected value at line 1 column 2"},
        Case{"form_feed_is_no_white_space", "\f[]", "expected value at line 1 column 1"},
        Case{"trailing_characters", "[1]x", "trailing characters at line 1 column 4"},
        Case{"second_value", "[]\n[]", "trailing characters at line 2 column 1"},
        Case{"string_cut", "\"abc", "EOF while parsing a string at line 1 column 4"},
        Case{"string_escape_cut", "\"ab\\", "EOF while parsing a string at line 1 column 4"},
        Case{"string_bad_escape", "\"a\\x\"", "invalid escape at line 1 column 4"},
        Case{"string_bad_hex", "\"\\u12g4\"", "invalid escape at line 1 column 6"},
        Case{"string_hex_cut", "\"\\u12", "EOF while parsing a string at line 1 column 5"},
        Case{"string_raw_line_feed", "\"a\nb\"",
             "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        Case{"string_raw_tab", "\"a\tb\"",
             "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        Case{"key_bad_escape", "{\"\\a\":1}", "invalid escape at line 1 column 4"},
        Case{"number_leading_zero", "01", "invalid number at line 1 column 2"},
        Case{"number_minus_only", "-", "EOF while parsing a value at line 1 column 1"},
        Case{"number_minus_letter", "-a", "invalid number at line 1 column 2"},
        Case{"number_plus", "+1", "expected value at line 1 column 1"},
        Case{"number_point_cut", "1.", "EOF while parsing a value at line 1 column 2"},
        Case{"number_point_no_digit", "1.e5", "invalid number at line 1 column 3"},
        Case{"number_exponent_cut", "1e+", "EOF while parsing a value at line 1 column 3"},
        Case{"number_exponent_no_digit", "[1ex]", "invalid number at line 1 column 4"},
        Case{"number_then_letter", "[1x]", "expected `,` or `]` at line 1 column 3"},
        Case{"high_surrogate_then_quote", "\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        Case{"high_surrogate_then_other_escape", "\"\\ud800\\n\"",
             "unexpected end of hex escape at line 1 column 9"},
        Case{"high_surrogate_then_no_low", "\"\\ud800\\u0041\"",
             "lone leading surrogate in hex escape at line 1 column 13"},
        Case{"two_high_surrogates", "\"\\ud800\\ud800\"",
             "lone leading surrogate in hex escape at line 1 column 13"},
        Case{"low_surrogate_alone", "\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
        Case{"high_surrogate_at_end", "\"\\ud800", "EOF while parsing a string at line 1 column 7"},
        Case{"invalid_utf8_byte", "\"a\xFF\"", "invalid unicode code point at line 1 column 3"},
        Case{"utf8_overlong", "\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
        Case{"utf8_encoded_surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
        Case{"utf8_cut_by_quote", "\"\xE2\x82\"", "invalid unicode code point at line 1 column 2"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Range is checked only when the value is converted. The error position is the end of the number:
// "[1e400" and "-1e400" are both six bytes, so both give column 6.
TEST(Reader, NumberOutOfRangeOnlyWhenItsValueIsRead) {
  EXPECT_EQ(rewrite("[1e400]"), "number out of range at line 1 column 6");
  EXPECT_EQ(rewrite("-1e400"), "number out of range at line 1 column 6");
  EXPECT_EQ(skip("[1e400]"), "ok");
}

// Spaces, tabs, line feeds and the closing carriage return with line feed are all white space. The
// text also covers the extreme 64-bit integers, an empty key and empty containers.
TEST(Reader, ReadsEveryKindBack) {
  const std::string text =
      " {\"a\" : [true, false, null, 0, 18446744073709551615, -9223372036854775808, \"x\"],\n"
      "\t\"b\":{}, \"\":[], \"c\" : {\"d\":\"\"}}\r\n";
  EXPECT_EQ(rewrite(text),
            "{\"a\":[true,false,null,0,18446744073709551615,-9223372036854775808,\"x\"],"
            "\"b\":{},\"\":[],\"c\":{\"d\":\"\"}}");
  EXPECT_EQ(skip(text), "ok");
}

TEST(Reader, ResolvesEscapes) {
  EXPECT_EQ(rewrite(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u20AC\ud83d\ude00\u0000")"),
            std::string("\"\\\"\\\\/\\b\\f\\n\\r\\tA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\\u0000\""));
  EXPECT_EQ(rewrite("\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\""),
            "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"");
}

TEST(Reader, KeysAreComparedAfterEscapes) {
  Reader r(R"({"\u0074itle":1, "Title":2})");
  ASSERT_TRUE(r.begin_object());
  auto first = r.next_key();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, "title");
  ASSERT_TRUE(r.skip_value());
  auto second = r.next_key();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(**second, "Title");
  ASSERT_TRUE(r.skip_value());
  auto end = r.next_key();
  ASSERT_TRUE(end);
  // An engaged result holding no key means the closing brace was read, so finish then succeeds.
  EXPECT_FALSE(*end);
  EXPECT_TRUE(r.finish());
}

struct Lenient {
  const char* name;
  std::string text;
  std::string want;
};

class ReplacedText : public testing::TestWithParam<Lenient> {};

// Under the lenient options every broken piece reads back as the replacement character, and
// skipping the same text succeeds.
TEST_P(ReplacedText, ReadsAsReplacementCharacter) {
  const Lenient& c = GetParam();
  EXPECT_EQ(rewrite(c.text, lenient()), c.want);
  EXPECT_EQ(skip(c.text, lenient()), "ok");
}

// The UTF-8 encoding of U+FFFD, the replacement character.
#define FFFD "\xEF\xBF\xBD"
// A lone high surrogate before a valid pair costs one replacement, and the pair survives. The
// overlong "\xE0\x80" gives two replacements, while the cut "\xE2\x82" gives one. "a\xFF" "b" is
// split into two literals because a hex escape in C++ would otherwise take in the 'b'.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReplacedText,
    testing::Values(Lenient{"high_alone", "\"a\\ud800b\"", "\"a" FFFD "b\""},
                    Lenient{"high_at_end", "\"\\ud83d\"", "\"" FFFD "\""},
                    Lenient{"low_alone", "\"\\ude00\"", "\"" FFFD "\""},
                    Lenient{"high_then_escape", "\"\\ud800\\n\"", "\"" FFFD "\\n\""},
                    Lenient{"high_then_pair", "\"\\ud800\\ud83d\\ude00\"", "\"" FFFD "\xF0\x9F\x98\x80\""},
                    Lenient{"high_then_letter", "\"\\ud800\\u0041\"", "\"" FFFD "A\""},
                    Lenient{"bad_byte", "\"a\xFF" "b\"", "\"a" FFFD "b\""},
                    Lenient{"cut_sequence", "\"\xE2\x82\"", "\"" FFFD "\""},
                    Lenient{"overlong_two_parts", "\"\xE0\x80\"", "\"" FFFD FFFD "\""},
                    Lenient{"in_key", "{\"k\xFF\":1}", "{\"k" FFFD "\":1}"}),
    [](const testing::TestParamInfo<Lenient>& info) { return std::string(info.param.name); });

struct Wrong {
  std::string text;
  std::string want;
};

class WrongKind : public testing::TestWithParam<Wrong> {};

// invalid_type consumes the first token of the value, describes it, and points just after it. For
// a container only the opening bracket is consumed, so "[1, 2]" gives column 1. If that token is
// itself malformed, the syntax error comes back instead.
TEST_P(WrongKind, IsDescribedAfterItsFirstToken) {
  Reader r(GetParam().text);
  EXPECT_EQ(r.invalid_type("a string").text, GetParam().want);
}

// Descriptions follow the parsed value. "1e3" reads as floating point 1000.0, and "-0" reads as
// floating point -0.0. 18446744073709551616 is one past the uint64 maximum, so it becomes floating
// point. "1e-400" becomes 0.0 rather than out of range. A string is shown with its escapes as
// written, and the position is after the closing quote.
INSTANTIATE_TEST_SUITE_P(
    Reader, WrongKind,
    testing::Values(Wrong{"null", "invalid type: null, expected a string at line 1 column 4"},
                    Wrong{" true", "invalid type: boolean `true`, expected a string at line 1 column 5"},
                    Wrong{"false", "invalid type: boolean `false`, expected a string at line 1 column 5"},
                    Wrong{"42", "invalid type: integer `42`, expected a string at line 1 column 2"},
                    Wrong{"-42", "invalid type: integer `-42`, expected a string at line 1 column 3"},
                    Wrong{"1.5", "invalid type: floating point `1.5`, expected a string at line 1 column 3"},
                    Wrong{"1e3", "invalid type: floating point `1000.0`, expected a string at line 1 column 3"},
                    Wrong{"-0", "invalid type: floating point `-0.0`, expected a string at line 1 column 2"},
                    Wrong{"18446744073709551616",
                          "invalid type: floating point `18446744073709551616.0`, expected a string at line 1 "
                          "column 20"},
                    Wrong{"1e-400", "invalid type: floating point `0.0`, expected a string at line 1 column 6"},
                    Wrong{"\"x\"", "invalid type: string \"x\", expected a string at line 1 column 3"},
                    Wrong{"\"a\\\"\\u0001\"",
                          "invalid type: string \"a\\\"\\u0001\", expected a string at line 1 column 11"},
                    Wrong{"[1, 2]", "invalid type: sequence, expected a string at line 1 column 1"},
                    Wrong{"\n{}", "invalid type: map, expected a string at line 2 column 1"},
                    Wrong{"nul", "EOF while parsing a value at line 1 column 3"},
                    Wrong{"1e", "EOF while parsing a value at line 1 column 2"},
                    Wrong{"", "EOF while parsing a value at line 1 column 0"},
                    Wrong{"]", "expected value at line 1 column 1"}));

// Each typed read fails on another kind with the same wording as invalid_type, naming what it
// expected. The position is after the offending token, for example column 3 after "\"5\"".
TEST(Reader, TypedReadsRefuseOtherKinds) {
  std::string s;
  EXPECT_EQ(Reader("5").read_string(s).error(), "invalid type: integer `5`, expected a string at line 1 column 1");
  EXPECT_EQ(Reader("\"5\"").begin_array().error(),
            "invalid type: string \"5\", expected a sequence at line 1 column 3");
  EXPECT_EQ(Reader("[]").begin_object().error(), "invalid type: sequence, expected a map at line 1 column 1");
  EXPECT_EQ(Reader("0").read_bool().error(), "invalid type: integer `0`, expected a boolean at line 1 column 1");
  EXPECT_EQ(Reader("{}").read_number().error(), "invalid type: map, expected a number at line 1 column 1");
}

TEST(Reader, CallerErrorsPointJustAfterWhatWasRead) {
  Reader r("{\n  \"a\": 1,\n  \"a\": 2}");
  ASSERT_TRUE(r.begin_object());
  ASSERT_TRUE(r.next_key());
  ASSERT_TRUE(r.skip_value());
  auto key = r.next_key();
  ASSERT_TRUE(key && *key);
  // Right after the second key, before its ":" is looked at.
  EXPECT_EQ(r.error_here("duplicate field `a`").text, "duplicate field `a` at line 3 column 5");
}

TEST(Reader, FixedLengthArrays) {
  // The lambda reads exactly two elements and then calls end_array, which requires the closing
  // bracket next. "[1]" runs out at the second next_element. With "[1,2,3]", end_array meets ','
  // and reports trailing characters at column 6. With "[1,2]" missing its bracket, it reports EOF
  // at column 4.
  const auto after_two = [](std::string_view text) {
    Reader r(text);
    if (auto b = r.begin_array(); !b) return b.error();
    for (int i = 0; i < 2; ++i) {
      auto more = r.next_element();
      if (!more) return more.error();
      if (!*more) return std::string("short");
      if (auto s = r.skip_value(); !s) return s.error();
    }
    if (auto e = r.end_array(); !e) return e.error();
    return std::string("ok");
  };
  EXPECT_EQ(after_two("[1,2]"), "ok");
  EXPECT_EQ(after_two("[1]"), "short");
  EXPECT_EQ(after_two("[1,2,3]"), "trailing characters at line 1 column 6");
  EXPECT_EQ(after_two("[1,2,]"), "trailing comma at line 1 column 6");
  EXPECT_EQ(after_two("[1,2 3]"), "expected `,` or `]` at line 1 column 6");
  EXPECT_EQ(after_two("[1,2"), "EOF while parsing a list at line 1 column 4");
}

TEST(Reader, StringViewsAreValidUntilTheNextCall) {
  // Each view is compared right after it is read, before the reader is called again. The escaped
  // string comes back with a real line feed.
  Reader r(R"(["plain", "esc\naped"])");
  ASSERT_TRUE(r.begin_array());
  ASSERT_TRUE(*r.next_element());
  auto plain = r.read_string_view();
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "plain");
  ASSERT_TRUE(*r.next_element());
  auto escaped = r.read_string_view();
  ASSERT_TRUE(escaped);
  EXPECT_EQ(*escaped, "esc\naped");
}

// max_depth 3 allows three open containers at once. The fourth opening bracket fails at its own
// column: column 8 in "[{\"a\":[[" and column 4 in "[[[[".
TEST(Reader, NestingLimitCountsOpenContainers) {
  ReaderOptions limited;
  limited.max_depth = 3;
  EXPECT_EQ(rewrite("[{\"a\":[]}]", limited), "[{\"a\":[]}]");
  EXPECT_EQ(rewrite("[{\"a\":[[]]}]", limited), "recursion limit exceeded at line 1 column 8");
  EXPECT_EQ(skip("[[[[]]]]", limited), "recursion limit exceeded at line 1 column 4");
  EXPECT_EQ(skip("[[[]]]", limited), "ok");
}

TEST(Reader, NestingLimitStopsADeepDocumentEarly) {
  ReaderOptions limited;
  limited.max_depth = 128;
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  // The 129th '[' exceeds the limit of 128 and fails at column 129, long before the million-byte
  // text is read.
  EXPECT_EQ(skip(deep, limited), "recursion limit exceeded at line 1 column 129");
}

TEST(Reader, SkipsTenMillionLevelsWithoutAStack) {
  constexpr std::size_t levels = 10'000'000;
  // Arrays and objects by turns: [{"k":[{"k":...0}]}]
  const auto repeated = [](std::string unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (; times != 0; times >>= 1, unit += unit) {
      if (times & 1) out += unit;
    }
    return out;
  };
  // Each of the levels / 2 units opens one array and one object, giving ten million levels around
  // the 0. The "after" member shows that reading resumes correctly after the skip.
  const std::string text = "{\"deep\":" + repeated("[{\"k\":", levels / 2) + "0" + repeated("}]", levels / 2) +
                           ",\"after\":\"yes\"}";

  Reader r(text);
  ASSERT_TRUE(r.begin_object());
  auto key = r.next_key();
  ASSERT_TRUE(key && *key);
  ASSERT_TRUE(r.skip_value());
  // Only the outer object stays open after its deep value is skipped.
  EXPECT_EQ(r.depth(), 1u);
  key = r.next_key();
  ASSERT_TRUE(key && *key);
  EXPECT_EQ(**key, "after");
  std::string after;
  ASSERT_TRUE(r.read_string(after));
  EXPECT_EQ(after, "yes");
  // This next_key consumes the closing brace, so finish succeeds.
  ASSERT_TRUE(r.next_key());
  EXPECT_TRUE(r.finish());
}

TEST(Reader, DeepDocumentCutShortIsAnError) {
  const std::string text = std::string(1'000'000, '[') + std::string(999'999, ']');
  // One bracket is left unclosed, so EOF is reported at the full text length of 1,999,999 bytes.
  EXPECT_EQ(skip(text), "EOF while parsing a list at line 1 column 1999999");
}

TEST(Reader, SkipChecksStringsLikeARead) {
  // Skipping reports bad escapes, lone surrogates and invalid UTF-8 with the same texts as
  // reading. The lenient options let the lone surrogate pass.
  EXPECT_EQ(skip(R"({"x":"\q"})"), "invalid escape at line 1 column 8");
  EXPECT_EQ(skip(R"(["\ud800"])"), "unexpected end of hex escape at line 1 column 9");
  EXPECT_EQ(skip(R"(["\ud800"])", lenient()), "ok");
  EXPECT_EQ(skip("[\"\xFF\"]"), "invalid unicode code point at line 1 column 3");
}

}  // namespace
