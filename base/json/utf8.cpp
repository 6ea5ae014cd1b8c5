// UTF-8 well-formedness after Unicode's table of well-formed byte sequences (no
// overlong forms, no surrogates, nothing above U+10FFFF); the table itself is in
// scan.hpp, inline for the reader's and the escaper's loops.
#include "base/json/utf8.hpp"

#include "base/json/scan.hpp"

namespace qv::json {

namespace {

unsigned char byte_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// How many bytes from the start form a valid prefix of a sequence (lead included).
std::size_t valid_prefix(std::string_view text, const detail::Lead& lead) {
  if (lead.length == 0) return 0;
  std::size_t n = 1;
  if (n >= text.size()) return n;
  const unsigned char second = byte_at(text, 1);
  // A second byte outside the lead's range ends the prefix at the lead, so E0 80 gives 1 and the
  // 80 gets its own U+FFFD.
  if (second < lead.low || second > lead.high) return n;
  ++n;
  while (n < lead.length && n < text.size() && detail::is_continuation(byte_at(text, n))) ++n;
  return n;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) {
  // An ASCII byte is answered here, since lead_of gives length 0 below 0xC2 and sequence_length
  // would call it ill-formed.
  return byte_at(text, 0) < 0x80 ? 1 : detail::sequence_length(text, 0);
}

std::size_t utf8_invalid_length(std::string_view text) {
  // valid_prefix gives 0 when the first byte leads no sequence (a stray continuation byte, C0, C1,
  // F5 or above); that byte alone is then replaced, so the result is never below 1.
  const std::size_t n = valid_prefix(text, detail::lead_of(byte_at(text, 0)));
  return n == 0 ? 1 : n;
}

// No checks: the sequence must be well-formed and exactly as long as utf8_sequence_length
// measured. Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
char32_t decode_utf8(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 1: return byte(0);
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// Example: U+20AC gives 0xE0|2, 0x80|0x02, 0x80|0x2C, that is E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (byte_at(text, i) < 0x80) {
      ++i;
      continue;
    }
    // The substring puts the lead at index 0, where utf8_sequence_length reads it.
    const std::size_t n = utf8_sequence_length(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && byte_at(text, run) < 0x80) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    if (const std::size_t n = detail::sequence_length(text, i); n != 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out.append(replacement_character);
      // The step is the maximal subpart: F0 9F 41 gives one U+FFFD for F0 9F, and the 41 is copied
      // on the next pass.
      i += utf8_invalid_length(text.substr(i));
    }
  }
  return out;
}

}  // namespace qv::json
