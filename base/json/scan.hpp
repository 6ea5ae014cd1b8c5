// Internal to qv_json: the fast scan over string contents shared by the reader and the
// string escaper. Both stop at the same bytes: the double quote, the backslash, control
// characters and every non-ASCII byte (whose UTF-8 is then checked one sequence at a
// time). Plain text is passed over eight bytes at a time. The UTF-8 check is inline
// here because text that is mostly non-ASCII (Cyrillic, CJK) pays it every few bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv::json::detail {

inline bool is_plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Index of the first byte at or after `from` that is not plain text, or text.size().
inline std::size_t skip_plain(std::string_view text, std::size_t from) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  std::size_t i = from;
  const char* data = text.data();
  while (i + 8 <= text.size()) {
    std::uint64_t w;
    std::memcpy(&w, data + i, 8);
    // Any byte that is a quote, a backslash, below 0x20 or at or above 0x80.
    const std::uint64_t special = has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\')) |
                                  ((w - ones * 0x20) & ~w & highs) | (w & highs);
    if (special != 0) break;
    i += 8;
  }
  while (i < text.size() && is_plain(static_cast<unsigned char>(data[i]))) ++i;
  return i;
}

// A lead byte's sequence length (0 when the byte leads no sequence) and the allowed
// range of the second byte, after Unicode's table of well-formed byte sequences (no
// overlong forms, no surrogates, nothing above U+10FFFF); the third and fourth bytes
// are plain continuation bytes.
struct Lead {
  std::size_t length;
  unsigned char low;
  unsigned char high;
};

inline Lead lead_of(unsigned char b) {
  using u8 = unsigned char;
  if (b < 0xC2) return {0, 0, 0};  // ASCII, continuation bytes, overlong C0 C1
  if (b <= 0xDF) return {2, 0x80, 0xBF};
  if (b <= 0xEF) return {3, u8(b == 0xE0 ? 0xA0 : 0x80), u8(b == 0xED ? 0x9F : 0xBF)};
  if (b <= 0xF4) return {4, u8(b == 0xF0 ? 0x90 : 0x80), u8(b == 0xF4 ? 0x8F : 0xBF)};
  return {0, 0, 0};
}

inline bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed multi-byte sequence at text[at] (a byte at or above 0x80),
// or 0 when it is ill-formed or cut short by the end of the text.
inline std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const Lead lead = lead_of(p[0]);
  if (lead.length == 0 || text.size() - at < lead.length) return 0;
  if (p[1] < lead.low || p[1] > lead.high) return 0;
  for (std::size_t k = 2; k < lead.length; ++k) {
    if (!is_continuation(p[k])) return 0;
  }
  return lead.length;
}

}  // namespace qv::json::detail
