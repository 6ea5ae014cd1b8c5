#include "platform/gtk/ascii_json.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/json/utf8.hpp"

namespace qv::gtk {
namespace {

// Index of the first byte at or after `from` that is not ASCII, or text.size().
std::size_t skip_ascii(std::string_view text, std::size_t from) {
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

char32_t decode(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

void append_escape(std::string& out, char32_t unit) {
  static constexpr char digits[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', digits[unit >> 12 & 0xF], digits[unit >> 8 & 0xF], digits[unit >> 4 & 0xF],
                         digits[unit & 0xF]};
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
    else code_point = decode(rest.substr(0, length));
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
