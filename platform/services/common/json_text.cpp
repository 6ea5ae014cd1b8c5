// JSON numbers and the growth of large answer texts for the SQL service's select.
#include "platform/services/common/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/posix.hpp"

namespace qv::services {

void append_json_integer(std::string& out, std::int64_t value) {
  // 24 bytes hold any int64, the longest being the 20 characters of its minimum.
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
  // The shortest round-trip form of any finite double fits in 32 characters.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void reserve_text(std::string& out, std::size_t capacity) {
  if (capacity <= out.capacity()) return;
  constexpr std::size_t huge_page = std::size_t(2) << 20;
  constexpr std::size_t large = std::size_t(1) << 20, large_step = std::size_t(40) << 20;
  // Asking for 3 MiB reserves 40 MiB; 50 MiB stays 50 MiB; below 1 MiB the request is used as
  // given.
  if (capacity >= large) capacity = std::max(capacity, large_step);
  std::string bigger;
  bigger.reserve(capacity);
  // Huge-page advice starts at 4 MiB, twice the 2 MiB huge page.
  if (capacity >= 2 * huge_page) posix::advise_huge_pages(bigger.data(), bigger.capacity());
  // The text is copied into the new buffer and swapped in; the old buffer is freed with `bigger`.
  bigger.append(out);
  out.swap(bigger);
}

}  // namespace qv::services
