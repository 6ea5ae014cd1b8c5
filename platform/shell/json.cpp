// Message parsing and answer writing for the bridge.
#include "platform/shell/json.hpp"

#include "lib/hex.hpp"

namespace qv::shell {
namespace {

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long escape_at(std::string_view s, std::size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int h = hex_digit_value(s[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool is_high(long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(long u) { return u >= 0xDC00 && u <= 0xDFFF; }

// JSON.stringify writes a lone surrogate as an escape when a string was cut inside a
// pair; the parser would reject the whole call for it.
std::string replace_lone_surrogates(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    long unit = escape_at(s, i);
    if (unit < 0) {  // some other escape: copy it whole so "\\u..." stays literal
      out.push_back(s[i]);
      if (i + 1 < s.size()) out.push_back(s[++i]);
      continue;
    }
    if (is_high(unit) && is_low(escape_at(s, i + 6))) {
      out.append(s.substr(i, 12));
      i += 11;
    } else if (is_high(unit) || is_low(unit)) {
      out.append("\\ufffd");
      i += 5;
    } else {
      out.append(s.substr(i, 6));
      i += 5;
    }
  }
  return out;
}

}  // namespace

Result<Json> parse_message(std::string_view text) {
  Json value = Json::parse(replace_lone_surrogates(text), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail("the message is not valid JSON");
  return value;
}

std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_string(std::string_view text) { return to_json_text(Json(std::string(text))); }

}  // namespace qv::shell
