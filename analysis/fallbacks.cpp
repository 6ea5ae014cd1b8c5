// The line-based reading of an unusable model reply and the offline keyword count.
// Both walk their input once per result field and keep nothing between calls.
#include "analysis/fallbacks.hpp"

#include <algorithm>

#include "analysis/texts.hpp"
#include "analysis/unicode_text.hpp"

namespace qv::analysis {

namespace {

static_assert(std::none_of(STOP_WORDS.begin(), STOP_WORDS.end(),
                           [](std::string_view word) { return word.empty(); }),
              "every stop word is spelled out");

constexpr std::size_t MIN_KEYWORD_BYTES = 5;
constexpr std::size_t MAX_KEYWORDS = 5;

// Walks the lines of a text: split at each line feed, a carriage return just before it
// belonging to the break; no line after a final line feed, none in an empty text.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  bool next(std::string_view& line) {
    if (done_ || rest_.empty()) return false;
    const auto lf = rest_.find('\n');
    if (lf == std::string_view::npos) {
      line = rest_;
      done_ = true;
      return true;
    }
    line = rest_.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest_.remove_prefix(lf + 1);
    return true;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

std::string_view strip_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

bool starts_with_either(std::string_view s, char a, char b) {
  return !s.empty() && (s.front() == a || s.front() == b);
}

std::string summary_of(std::string_view reply) {
  Lines lines(reply);
  std::string_view line;
  while (lines.next(line)) {
    if (line.find(SUMMARY_FIELD) == std::string_view::npos) continue;
    // Only the first line that mentions the word counts, with or without a colon.
    const auto first = line.find(':');
    if (first == std::string_view::npos) return {};
    auto piece = line.substr(first + 1);
    piece = piece.substr(0, piece.find(':'));
    // Trimmed before the quotes go, so the usual `"summary": "…"` loses its opening quote.
    return std::string(strip_char(trim_white_space(piece), '"'));
  }
  return {};
}

bool is_stop_word(std::string_view word) {
  return std::find(STOP_WORDS.begin(), STOP_WORDS.end(), word) != STOP_WORDS.end();
}

// Keeps the first MAX_KEYWORDS distinct words in byte order, sorted: the same result as
// sorting every kept word and removing repeats, in constant memory.
void offer_keyword(std::vector<std::string>& best, std::string_view word) {
  const auto at = std::lower_bound(best.begin(), best.end(), word);
  if (at != best.end() && *at == word) return;
  if (static_cast<std::size_t>(at - best.begin()) >= MAX_KEYWORDS) return;
  best.insert(at, std::string(word));
  if (best.size() > MAX_KEYWORDS) best.pop_back();
}

}  // namespace

std::vector<std::string> extract_list(std::string_view text, std::string_view key) {
  std::string quoted_key;
  quoted_key.reserve(key.size() + 2);
  quoted_key.append("\"").append(key).append("\"");

  std::vector<std::string> items;
  bool in_list = false;
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    // The quote tests read the trimmed line, before its quotes go, so the key lines and
    // quoted items of a pretty-printed reply count.
    const auto trimmed = trim_white_space(line);
    const auto normalised = trim_white_space(strip_char(strip_char(trimmed, ','), '"'));

    if (trimmed.find(quoted_key) != std::string_view::npos) {
      in_list = true;
      continue;
    }
    if (normalised.empty() || starts_with_either(normalised, '{', '}')) {
      in_list = false;
      continue;
    }
    if (!in_list) continue;
    const bool is_item = normalised.front() == '-' || trimmed.front() == '"' ||
                         normalised.find(':') != std::string_view::npos;
    if (!is_item) continue;

    auto piece = strip_char(normalised, '"');
    while (piece.substr(0, 2) == "- ") piece.remove_prefix(2);
    piece = trim_white_space(piece);
    std::string item;
    item.reserve(piece.size());
    for (const char c : piece) {
      if (c != ',') item.push_back(c);
    }
    const auto kept = trim_white_space(item);
    if (!kept.empty()) items.emplace_back(kept);
  }
  return items;
}

AiResponse parse_reply_fallback(std::string_view reply) {
  AiResponse response;
  response.summary = summary_of(reply);
  response.tags = extract_list(reply, TAGS_FIELD);
  response.entities = extract_list(reply, ENTITIES_FIELD);
  response.connections = extract_list(reply, CONNECTIONS_FIELD);
  return response;
}

AiResponse offline_analysis(std::string_view text) {
  std::size_t count = 0;
  std::vector<std::string> keywords;
  keywords.reserve(MAX_KEYWORDS + 1);
  for_each_word(text, [&](std::string_view word) {
    ++count;
    if (word.size() < MIN_KEYWORD_BYTES || is_stop_word(word)) return;
    const auto lower = to_lower(word);
    const auto kept = trim_non_alphanumeric(lower);
    if (!kept.empty()) offer_keyword(keywords, kept);
  });

  AiResponse response;
  response.summary = std::to_string(count);
  response.summary.append(WORDS_CAPTURED);
  response.tags = std::move(keywords);
  return response;
}

}  // namespace qv::analysis
