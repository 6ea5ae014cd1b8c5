#include "platform/gtk/ascii_json.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/hex.hpp"
#include "base/json/utf8.hpp"

namespace qv::gtk {
namespace {

// Index of the first byte at or after `from` that is not ASCII, or text.size().
std::size_t skip_ascii(std::string_view text, std::size_t from) {
  // Each 0x80 lane tests one byte's high bit. Any set bit ends the fast scan, and the byte loop
  // below then finds the exact index.
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::size_t i = from;
  while (i + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & highs) break;
    i += 8;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

void append_escape(std::string& out, char32_t unit) {
  const char escape[] = {'\\', 'u', hex_digit(unit >> 12), hex_digit(unit >> 8), hex_digit(unit >> 4), hex_digit(unit)};
  out.append(escape, sizeof escape);
}

}  // namespace

std::string ascii_json(std::string text) {
  std::size_t at = skip_ascii(text, 0);
  if (at == text.size()) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  out.append(text, 0, at);
  while (at < text.size()) {
    std::string_view rest = std::string_view(text).substr(at);
    std::size_t length = json::utf8_sequence_length(rest);
    char32_t code_point = 0xFFFD;
    if (length == 0) length = json::utf8_invalid_length(rest);
    else code_point = json::decode_utf8(rest.substr(0, length));
    if (code_point >= 0x10000) {
      append_escape(out, 0xD800 + ((code_point - 0x10000) >> 10));
      append_escape(out, 0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      append_escape(out, code_point);
    }
    std::size_t next = skip_ascii(text, at + length);
    out.append(text, at + length, next - at - length);
    at = next;
  }
  return out;
}

}  // namespace qv::gtk
