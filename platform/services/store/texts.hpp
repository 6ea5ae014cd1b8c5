// The store service's own texts: every refusal and failure it answers with, byte for
// byte, in one place to check at a glance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/writer.hpp"

namespace qv::services::store::text {

inline std::string bad_path(std::string_view path) {
  return "Invalid store path \"" + std::string(path) +
         "\": expected a plain file name ending in .json in the application folder";
}
inline std::string not_open(std::uint64_t rid) { return "No store is open under resource id " + std::to_string(rid); }

// A store file's own failures, each followed by the file's path.
inline constexpr std::string_view read_failed = "Failed to read ";
inline constexpr std::string_view write_failed = "Failed to write ";
inline constexpr std::string_view move_aside_failed = "Failed to move the damaged store file ";
inline constexpr std::string_view move_aside_failed_end = " aside: ";

// Standard error: the first failed save of a streak (the retries say nothing more), and
// changes that could not be written before the program ended.
inline std::string save_failed(std::string_view error) {
  return "store: saving failed, trying again a few times with longer pauses: " + std::string(error);
}
inline std::string changes_lost(const std::vector<std::string>& keys, std::string_view error) {
  std::string line = "store: changes not written before the program ended, lost: keys";
  for (std::size_t i = 0; i < keys.size(); ++i) line += (i ? ", " : " ") + json::string_literal(keys[i]);
  return line + " (" + std::string(error) + ")";
}

}  // namespace qv::services::store::text
