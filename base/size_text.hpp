// Sizes as the program's texts name them, so that a text naming a cap is made from the
// cap itself and cannot say another number.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

inline constexpr std::size_t MiB = std::size_t(1) << 20;

// `bytes`, a whole number of mebibytes, as "64 MiB".
template <std::size_t bytes>
std::string mib_text() {
  static_assert(bytes % MiB == 0, "a size named in MiB is a whole number of them");
  return std::to_string(bytes / MiB) + " MiB";
}

}  // namespace qv
