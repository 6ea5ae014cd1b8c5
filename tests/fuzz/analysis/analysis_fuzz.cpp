// Fuzzes the readers of model replies and user texts: the record reader, the line-based
// reading and the offline keyword count must take any bytes without crashing, and what
// they give must hold together.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/analysis.hpp"
#include "analysis/fallbacks.hpp"

using namespace qv::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto cleaned = clean_model_reply(text);
  if (auto record = ai_response_from_json(cleaned)) {
    // What was read writes back to text that reads as the same record.
    const auto again = ai_response_from_json(ai_response_to_json(*record));
    if (!again || !(*again == *record)) std::abort();
  }
  (void)ai_response_from_json(text);
  (void)parse_reply_fallback(cleaned);
  (void)parse_reply_fallback(text);

  const auto offline = offline_analysis(text);
  if (offline.tags.size() > 5 || !offline.entities.empty() || !offline.connections.empty()) std::abort();
  for (std::size_t i = 1; i < offline.tags.size(); ++i) {
    if (!(offline.tags[i - 1] < offline.tags[i])) std::abort();  // sorted, distinct
  }
  for (const auto& tag : offline.tags) {
    if (tag.empty()) std::abort();
  }
  return 0;
}
