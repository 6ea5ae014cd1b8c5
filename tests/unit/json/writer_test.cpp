// String escaping and the two writer layouts.
#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.hpp"

namespace {

using qv::json::Layout;
using qv::json::string_literal;
using qv::json::Writer;

struct Escape {
  std::string in;
  std::string out;
};

class Escaping : public testing::TestWithParam<Escape> {};

// Each row is compared in full, the surrounding quotes included, so a missing or doubled quote
// fails the same way a wrong escape does.
TEST_P(Escaping, OnlyWhatJsonRequires) { EXPECT_EQ(string_literal(GetParam().in), GetParam().out); }

// Only the quote, the backslash and bytes below 0x20 are escaped, while '/', 0x7f and well-formed
// multi-byte UTF-8 pass through unchanged. Each ill-formed run comes out as one or more UTF-8
// replacement characters, as many as the expected text shows. The row "a\xFF" "b" is split into
// two literals because a hex escape would otherwise take the following 'b' as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Writer, Escaping,
    testing::Values(Escape{"", "\"\""}, Escape{"\"", "\"\\\"\""}, Escape{"\\", "\"\\\\\""},
                    Escape{"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""}, Escape{std::string(1, '\0'), "\"\\u0000\""},
                    Escape{"\x01\x1b\x1f\x0b", "\"\\u0001\\u001b\\u001f\\u000b\""}, Escape{"/", "\"/\""},
                    Escape{"\x7f", "\"\x7f\""}, Escape{" ~", "\" ~\""},
                    Escape{"caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80",
                           "\"caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\""},
                    Escape{"C:\\Users\\me", "\"C:\\\\Users\\\\me\""},
                    // Ill-formed UTF-8 never reaches the output.
                    Escape{"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""}, Escape{"\xE2\x82", "\"\xEF\xBF\xBD\""},
                    Escape{"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                    Escape{"long plain text that spans several words \" and then more plain text",
                           "\"long plain text that spans several words \\\" and then more plain text\""}));

TEST(Writer, EveryControlCharacter) {
  for (int c = 0; c < 0x20; ++c) {
    SCOPED_TRACE(c);
    const std::string out = string_literal(std::string(1, static_cast<char>(c)));
    static const char* shorts[] = {"\\b", "\\t", "\\n", nullptr, "\\f", "\\r"};
    if (c >= 8 && c <= 13 && shorts[c - 8] != nullptr) {
      EXPECT_EQ(out, "\"" + std::string(shorts[c - 8]) + "\"");
    } else {
      char want[16];
      std::snprintf(want, sizeof want, "\"\\u%04x\"", c);
      EXPECT_EQ(out, want);
    }
  }
}

// One document that uses every writer call, including empty containers and a raw fragment, so that
// both layouts are checked against the same calls.
void sample(Writer& w) {
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.string("x");
  // The largest uint64 must come out digit for digit, which it would not if it passed through a
  // double.
  w.number(std::uint64_t{18446744073709551615ULL});
  w.number(std::int64_t{-3});
  w.boolean(true);
  w.null();
  // raw inserts its text as given, so even the pretty layout below keeps {"t":0.3} on one line
  // with no added spaces.
  w.raw("{\"t\":0.3}");
  w.end_array();
  w.key("empty_list");
  w.begin_array();
  w.end_array();
  w.key("empty_map");
  w.begin_object();
  w.end_object();
  w.key("m");
  w.begin_object();
  w.key("k");
  w.string("v");
  w.end_object();
  w.end_object();
}

TEST(Writer, Compact) {
  Writer w(Layout::compact);
  sample(w);
  EXPECT_EQ(w.text(),
            "{\"a\":[\"x\",18446744073709551615,-3,true,null,{\"t\":0.3}],\"empty_list\":[],\"empty_map\":{},"
            "\"m\":{\"k\":\"v\"}}");
}

// Pretty puts each member on its own line, indented two spaces per level, and follows a key with
// ": ". An empty container stays [] or {} with no line break inside.
TEST(Writer, Pretty) {
  Writer w(Layout::pretty);
  sample(w);
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"a\": [\n"
            "    \"x\",\n"
            "    18446744073709551615,\n"
            "    -3,\n"
            "    true,\n"
            "    null,\n"
            "    {\"t\":0.3}\n"
            "  ],\n"
            "  \"empty_list\": [],\n"
            "  \"empty_map\": {},\n"
            "  \"m\": {\n"
            "    \"k\": \"v\"\n"
            "  }\n"
            "}");
}

// An empty container at the top level gets no newline either.
TEST(Writer, PrettyEmptyTopLevel) {
  Writer w(Layout::pretty);
  w.begin_array();
  w.end_array();
  EXPECT_EQ(w.text(), "[]");
}

}  // namespace
