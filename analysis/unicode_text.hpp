// Unicode character tests and case conversion for the analysis fallbacks, over UTF-8
// text, answered by ICU. Ill-formed UTF-8 never stops them: each bad byte counts as
// one character that is neither white space, nor alphabetic, nor numeric.
#pragma once

#include <string>
#include <string_view>

namespace qv::analysis {

// True for characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// True for characters with the Alphabetic property or of the general categories Nd,
// Nl, No.
bool is_alphanumeric(char32_t c);

// `s` without its leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view s);

// `s` without its leading and trailing characters that are neither alphabetic nor
// numeric.
std::string_view trim_non_alphanumeric(std::string_view s);

// The full default lower-casing of `s` (context-sensitive final sigma included); an
// ill-formed byte comes out as U+FFFD.
std::string to_lower(std::string_view s);

// Calls `f(word)` for each maximal run of non-White_Space characters of `s`, in order.
template <class F>
void for_each_word(std::string_view s, F&& f);

// ---- implementation details below ----

namespace detail {
// The character starting at `s[i]` and its length in bytes; an ill-formed sequence is
// one byte long and decodes to a value above U+10FFFF.
struct Decoded {
  char32_t c;
  std::size_t size;
};
inline constexpr char32_t ILL_FORMED = 0x110000;
Decoded decode_at(std::string_view s, std::size_t i);
}  // namespace detail

template <class F>
void for_each_word(std::string_view s, F&& f) {
  std::size_t start = std::string_view::npos;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto d = detail::decode_at(s, i);
    if (is_white_space(d.c)) {
      if (start != std::string_view::npos) {
        f(s.substr(start, i - start));
        start = std::string_view::npos;
      }
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += d.size;
  }
  if (start != std::string_view::npos) f(s.substr(start));
}

}  // namespace qv::analysis
