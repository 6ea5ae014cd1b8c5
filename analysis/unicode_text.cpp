// Unicode character tests and case conversion for the analysis fallbacks (ICU).
// ASCII takes a fast path: the fallbacks walk whole user texts, nearly all ASCII.
#include "analysis/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

namespace qv::analysis {

namespace detail {

Decoded decode_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t size = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return {ILL_FORMED, 1};
  }
  if (s.size() - i < size) return {ILL_FORMED, 1};
  for (std::size_t k = 1; k < size; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {ILL_FORMED, 1};
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {ILL_FORMED, 1};
  return {c, size};
}

// The character ending at `s[end - 1]`: the longest well-formed sequence that ends
// exactly there, else the single byte.
static Decoded decode_before(std::string_view s, std::size_t end) {
  for (std::size_t size = 2; size <= 4 && size <= end; ++size) {
    const auto b = static_cast<unsigned char>(s[end - size + 1]);
    if ((b & 0xC0) != 0x80) break;  // s[end - size + 1] would start the sequence
    const auto d = decode_at(s, end - size);
    if (d.c != ILL_FORMED && d.size == size) return d;
  }
  const auto d = decode_at(s, end - 1);
  return d.size == 1 ? d : Decoded{ILL_FORMED, 1};
}

}  // namespace detail

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  if (c == detail::ILL_FORMED) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (c == detail::ILL_FORMED) return false;
  const auto ch = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(ch, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(ch);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

template <class Keep>
static std::string_view trim_by(std::string_view s, Keep keep) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const auto d = detail::decode_at(s, begin);
    if (keep(d.c)) break;
    begin += d.size;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const auto d = detail::decode_before(s, end);
    if (keep(d.c)) break;
    end -= d.size;
  }
  return s.substr(begin, end - begin);
}

std::string_view trim_white_space(std::string_view s) {
  return trim_by(s, [](char32_t c) { return !is_white_space(c); });
}

std::string_view trim_non_alphanumeric(std::string_view s) {
  return trim_by(s, [](char32_t c) { return is_alphanumeric(c); });
}

std::string to_lower(std::string_view s) {
  bool ascii = true;
  for (const char ch : s) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    std::string out(s);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  // The root locale gives the default (language-neutral) full mapping.
  auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace qv::analysis
