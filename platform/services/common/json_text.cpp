// The streaming JSON writer. Strings are scanned eight bytes at a time: most text in a
// note is ASCII that needs no escape, and copying it in runs is what makes a select of
// thousands of rows cheap.
#include "platform/services/common/json_text.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qv::services {
namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// True when some byte of the word is a control character, a quote, a backslash or not
// ASCII: the word cannot be copied as it is.
bool needs_attention(std::uint64_t w) {
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
  return ((w & highs) | below_space | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0;
}

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at p (lead byte >= 0x80), or 0 with
// `skip` set to the length of the maximal invalid subsequence there.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end, std::size_t& skip) {
  unsigned char c = *p;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    skip = 1;
    return 0;
  }
  std::size_t have = 1;
  for (; have < need; ++have) {
    if (p + have >= end) break;
    unsigned char b = p[have];
    unsigned char l = have == 1 ? lo : 0x80, h = have == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  if (have == need) return need;
  skip = have;
  return 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;  // start of the bytes not yet copied
  out.push_back('"');
  auto flush = [&](const unsigned char* upto) {
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(upto - run));
  };
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (!needs_attention(w)) {
        p += 8;
        continue;
      }
    }
    unsigned char c = *p;
    if (c >= 0x80) {
      std::size_t skip = 0;
      if (std::size_t n = utf8_sequence(p, end, skip)) {
        p += n;
        continue;
      }
      flush(p);
      out.append(replacement);
      p += skip;
      run = p;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    flush(p);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default: {
        char esc[6] = {'\\', 'u', '0', '0', hex_digits[c >> 4], hex_digits[c & 0xF]};
        out.append(esc, 6);
      }
    }
    ++p;
    run = p;
  }
  flush(p);
  out.push_back('"');
}

void append_json_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void append_json_real(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void reserve_text(std::string& out, std::size_t capacity) {
  if (capacity <= out.capacity()) return;
  constexpr std::size_t huge_page = std::size_t(2) << 20;
  constexpr std::size_t large = std::size_t(1) << 20, large_step = std::size_t(40) << 20;
  if (capacity >= large) capacity = std::max(capacity, large_step);
  std::string bigger;
  bigger.reserve(capacity);
  if (capacity >= 2 * huge_page) {
    auto begin = reinterpret_cast<std::uintptr_t>(bigger.data());
    std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    std::uintptr_t last = (begin + bigger.capacity()) & ~(huge_page - 1);
    // Only advice: without huge pages the buffer works the same, just slower.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  bigger.append(out);
  out.swap(bigger);
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      out.push_back(static_cast<char>(*p++));
      continue;
    }
    std::size_t skip = 0;
    if (std::size_t n = utf8_sequence(p, end, skip)) {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    } else {
      out.append(replacement);
      p += skip;
    }
  }
  return out;
}

}  // namespace qv::services
