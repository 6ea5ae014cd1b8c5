// The line-based reading of unusable replies and the offline keyword count, as tables
// of inputs and the records they must give.
#include "analysis/fallbacks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print.hpp"

namespace qv::analysis {
namespace {

using namespace std::string_literals;
using List = std::vector<std::string>;

// One table row: the reply passed to parse_reply_fallback and the four fields it must give. `name`
// becomes the test name through the lambda at the end of the instantiation, so it must be unique
// and made of letters, digits and underscores.
struct ReplyCase {
  const char* name;
  std::string reply;
  std::string summary;
  List tags, entities, connections;
};

class ParseReplyFallback : public ::testing::TestWithParam<ReplyCase> {};

// All four fields are compared, so a row that lists no items expects each of those lists to be
// empty.
TEST_P(ParseReplyFallback, GivesTheLineBasedRecord) {
  const auto& c = GetParam();
  const auto record = parse_reply_fallback(c.reply);
  EXPECT_EQ(record.summary, c.summary);
  EXPECT_EQ(record.tags, c.tags);
  EXPECT_EQ(record.entities, c.entities);
  EXPECT_EQ(record.connections, c.connections);
}

// Traced from the rows: only the first line that holds a lower-case "summary" is used, even if it
// has no colon. The summary is the piece between the first colon and the next one ("The note: a
// plan" gives "The note"). That piece is trimmed and then loses its quotes only where a quote sits
// at an end. Lines split on LF, so a CR before the LF is dropped but a lone CR stays. A list opens
// at a line naming its key and ends at an empty line or a brace line.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseReplyFallback,
    ::testing::Values(
        ReplyCase{"empty", "", "", {}, {}, {}},
        ReplyCase{"no_summary_line", "tags: a\nmore text", "", {}, {}, {}},
        ReplyCase{"capital_s_does_not_count", "Summary: a plan", "", {}, {}, {}},
        ReplyCase{"piece_ends_at_second_colon", "summary: The note: a plan", "The note", {}, {}, {}},
        ReplyCase{"only_first_summary_line_counts", "summary - no colon here\nsummary: x", "", {}, {}, {}},
        ReplyCase{"word_anywhere_in_line", "The summary is: short", "short", {}, {}, {}},
        ReplyCase{"empty_piece", "summary:", "", {}, {}, {}},
        ReplyCase{"quotes_and_space_freed", "summary:  \"quoted\"  ", "quoted", {}, {}, {}},
        // Trimmed first, then freed of quotes: the trailing comma protects the closing one.
        ReplyCase{"json_key_line", "  \"summary\": \"The plan\",", "The plan\",", {}, {}, {}},
        ReplyCase{"crlf_lines", "summary: x\r\ntags", "x", {}, {}, {}},
        ReplyCase{"lone_cr_stays_in_line", "summary: a\rb: c", "a\rb", {}, {}, {}},
        ReplyCase{"empty_line_closes_list",
                  "{\"tags\": [\n- alpha\n- beta, gamma\n\n- delta", "", {"alpha", "beta gamma"}, {}, {}},
        ReplyCase{"list_runs_over_colon_lines_and_brackets",
                  "{\"tags\": [\n- alpha\nnote: extra\n]\n],\n- beta\n}\n- gamma", "",
                  {"alpha", "note: extra", "beta"}, {}, {}},
        ReplyCase{"plain_line_without_marker_is_no_item",
                  "{\"entities\": [\nplain words\n- kept", "", {}, {"kept"}, {}},
        ReplyCase{"pretty_printed_lists",
                  "\"tags\": [\n  \"alpha\",\n  \"beta\"\n]\n\n\"connections\": [\n  \"gamma\"\n]", "",
                  {"alpha", "beta"}, {}, {"gamma"}},
        ReplyCase{"brace_line_closes_list",
                  "\"entities\": [\n- one\n},\n- two", "", {}, {"one"}, {}},
        ReplyCase{"whole_record_in_prose",
                  "Here it is:\nsummary: A day out\n\"tags\": [\n- walk\n- park\n\n"
                  "\"entities\": [\n- Alice\n\n\"connections\": [\n- leisure\n",
                  "A day out", {"walk", "park"}, {"Alice"}, {"leisure"}}),
    [](const auto& info) { return info.param.name; });

// One row for extract_list: the text, the key whose list is read, and the items expected in order.
struct ListCase {
  const char* name;
  std::string text;
  std::string key;
  List items;
};

class ExtractList : public ::testing::TestWithParam<ListCase> {};

TEST_P(ExtractList, TakesTheListedItems) {
  const auto& c = GetParam();
  EXPECT_EQ(extract_list(c.text, c.key), c.items);
}

// Traced from the rows: the key must appear in double quotes with exact case, and its own line
// yields no item. "- " markers are removed repeatedly, but "-tight" keeps its dash. Commas are
// deleted and the line trimmed before the marker check, so "- ," leaves "-". A line that ends up
// empty closes the list until the key appears again. Duplicates, non-ASCII bytes and NUL bytes are
// kept; the s suffix keeps the NUL inside the std::string.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExtractList,
    ::testing::Values(
        ListCase{"no_key_no_items", "- a\n- b", "tags", {}},
        ListCase{"key_is_exact", "\"Tags\": [\n- a", "tags", {}},
        ListCase{"key_needs_quotes", "tags:\n- a", "tags", {}},
        ListCase{"key_line_gives_no_item", "\"tags\": [\"a\", \"b\"], x: y", "tags", {}},
        ListCase{"repeated_dash_marker", "\"tags\"\n- - - deep", "tags", {"deep"}},
        ListCase{"dash_without_space_stays", "\"tags\"\n-tight", "tags", {"-tight"}},
        ListCase{"commas_deleted_inside", "\"tags\"\n- a, b,, c,", "tags", {"a b c"}},
        ListCase{"quoted_item", "\"tags\"\n\"  spaced  \",", "tags", {"spaced"}},
        ListCase{"empty_quoted_item_closes", "\"tags\"\n\"\",\n- after", "tags", {}},
        ListCase{"comma_only_line_closes", "\"tags\"\n ,, \n- after", "tags", {}},
        ListCase{"white_space_only_line_closes", "\"tags\"\n \t\u3000\n- after", "tags", {}},
        ListCase{"item_of_only_marker_and_comma", "\"tags\"\n- ,", "tags", {"-"}},
        ListCase{"reopens_after_close", "\"tags\"\n- a\n\n- skipped\n\"tags\"\n- b", "tags", {"a", "b"}},
        ListCase{"duplicates_kept", "\"tags\"\n- a\n- a", "tags", {"a", "a"}},
        ListCase{"non_ascii_and_nul", "\"tags\"\n- caf\xC3\xA9\n- a\0b"s, "tags",
                 {"caf\xC3\xA9", "a\0b"s}}),
    [](const auto& info) { return info.param.name; });

// One row for offline_analysis: the input text, the summary line and the expected tags. Entities
// and connections are always checked as empty.
struct OfflineCase {
  const char* name;
  std::string text;
  std::string summary;
  List tags;
};

class OfflineAnalysis : public ::testing::TestWithParam<OfflineCase> {};

TEST_P(OfflineAnalysis, CountsWordsAndPicksKeywords) {
  const auto& c = GetParam();
  const auto record = offline_analysis(c.text);
  EXPECT_EQ(record.summary, c.summary);
  EXPECT_EQ(record.tags, c.tags);
  EXPECT_TRUE(record.entities.empty());
  EXPECT_TRUE(record.connections.empty());
}

// Traced from the rows: the count covers every white-space-separated token, punctuation-only ones
// included. The length test runs on the raw token, so "(cat)" with 5 bytes gives "cat" while
// "word" with 4 gives nothing. Stop words are matched before lower-casing, so "These" survives.
// Tags are trimmed of edge punctuation, deduplicated, sorted by byte order and cut to the first
// five, which puts non-ASCII words after ASCII ones.
INSTANTIATE_TEST_SUITE_P(
    Texts, OfflineAnalysis,
    ::testing::Values(
        OfflineCase{"sentence", "Hello world, wonderful day", "4 words captured",
                    {"hello", "wonderful", "world"}},
        OfflineCase{"stop_words_compared_before_lower_casing", "These would", "2 words captured", {"these"}},
        OfflineCase{"punctuation_protects_stop_word", "would,", "1 words captured", {"would"}},
        OfflineCase{"repeats_removed", "Apple apple APPLE", "3 words captured", {"apple"}},
        OfflineCase{"length_counts_punctuation", "(cat)", "1 words captured", {"cat"}},
        OfflineCase{"punctuation_only_word_dropped", "!!!!!! ...", "2 words captured", {}},
        OfflineCase{"dates_stay_whole_and_sort_first", "zebra 2024-05-19 apple", "3 words captured",
                    {"2024-05-19", "apple", "zebra"}},
        OfflineCase{"first_five_in_byte_order", "peach melon mango lemon kiwis grape apple",
                    "7 words captured", {"apple", "grape", "kiwis", "lemon", "mango"}},
        OfflineCase{"empty", "", "0 words captured", {}},
        OfflineCase{"white_space_only", " \t\n\r\u00A0\u3000 ", "0 words captured", {}},
        OfflineCase{"one_short_word", "word", "1 words captured", {}},
        OfflineCase{"unicode_white_space_splits", "alpha\u00A0beta\u2003gamma\u2028delta",
                    "4 words captured", {"alpha", "delta", "gamma"}},
        OfflineCase{"final_sigma", "\u039F\u0394\u039F\u03A3", "1 words captured", {"\u03BF\u03B4\u03BF\u03C2"}},
        OfflineCase{"full_lower_casing", "\u0130stanbul", "1 words captured", {"i\u0307stanbul"}},
        OfflineCase{"byte_order_puts_non_ascii_last", "\u00E9clair zebra", "2 words captured",
                    {"zebra", "\u00E9clair"}},
        OfflineCase{"numeric_categories_kept", "(\u2460\u2461) \u0663\u0664\u0665 \u2160\u2161\u2162",
                    "3 words captured", {"\u0663\u0664\u0665", "\u2170\u2171\u2172", "\u2460\u2461"}},
        OfflineCase{"symbols_inside_kept", "--e-mail--", "1 words captured", {"e-mail"}},
        OfflineCase{"nul_is_no_separator", "alpha\0beta gamma"s, "2 words captured",
                    {"alpha\0beta"s, "gamma"}},
        OfflineCase{"ill_formed_bytes_trimmed", "\xFF\xFE" "abcde\xC3", "1 words captured", {"abcde"}}),
    [](const auto& info) { return info.param.name; });

// 200000 iterations of two tokens give 400000 words. Only 1000 distinct keywords occur, and "the"
// is too short to be tagged.
TEST(OfflineAnalysisScale, CountsEveryWordOfALongText) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "keyword" + std::to_string(i % 1000) + " the ";
  const auto record = offline_analysis(text);
  EXPECT_EQ(record.summary, "400000 words captured");
  // Byte order places "keyword10" before "keyword2", so the first five are keyword0, keyword1,
  // keyword10, keyword100 and keyword101.
  EXPECT_EQ(record.tags, (List{"keyword0", "keyword1", "keyword10", "keyword100", "keyword101"}));
}

}  // namespace
}  // namespace qv::analysis
