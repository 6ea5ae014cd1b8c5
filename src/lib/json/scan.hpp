// Internal to qv_json: the fast scan over string contents shared by the reader and the
// string escaper. Both stop at the same bytes: the double quote, the backslash, control
// characters and every non-ASCII byte (whose UTF-8 is then checked one sequence at a
// time). Plain text is passed over eight bytes at a time.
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

}  // namespace qv::json::detail
