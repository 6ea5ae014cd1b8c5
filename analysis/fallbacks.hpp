// The two readings that make an analysis record when the model cannot give one: a
// line-by-line reading of a reply that is not the JSON record, and an offline keyword
// count over the user's own text. Both are pure functions and never fail.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.hpp"

namespace qv::analysis {

// Words dropped from the offline keywords, compared byte for byte before lower-casing.
inline constexpr std::array<std::string_view, 83> STOP_WORDS = {
    "the",     "a",      "an",      "is",      "are",    "was",     "were",  "be",
    "been",    "being",  "have",    "has",     "had",    "do",      "does",  "did",
    "will",    "would",  "can",     "could",   "may",    "might",   "shall", "should",
    "to",      "of",     "in",      "for",     "on",     "with",    "at",    "by",
    "from",    "as",     "into",    "through", "during", "before",  "after", "above",
    "below",   "between", "out",    "off",     "over",   "under",   "again", "further",
    "then",    "once",   "this",    "that",    "these",  "those",   "i",     "me",
    "my",      "you",    "your",    "it",      "its",    "we",      "our",   "they",
    "them",    "their",  "not",     "no",      "nor",    "but",     "or",    "and",
    "if",      "so",     "very",    "just",    "about",  "up",      "down",  "more",
    "most",    "some",   "any"};

// The line-based record of a cleaned reply: the summary from the first line that holds
// "summary" (the piece between its first and second colon, trimmed, then freed of
// double quotes at both ends), the three lists from `extract_list`.
AiResponse parse_reply_fallback(std::string_view reply);

// The items listed under `key` ("tags", "entities" or "connections") in `text`, read
// line by line: a line holding the key in double quotes opens the list, an empty line
// or one beginning with a brace closes it, and while it is open a line beginning with
// "-" or a double quote, or holding a colon, gives one item.
std::vector<std::string> extract_list(std::string_view text, std::string_view key);

// The offline record of the user's text: summary "{count} words captured" and as tags
// up to five distinct keywords, the first in byte order (words of at least five bytes
// that are no stop word, lower-cased, trimmed of non-alphanumeric characters).
AiResponse offline_analysis(std::string_view text);

}  // namespace qv::analysis
