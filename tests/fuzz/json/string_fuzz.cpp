// Any bytes through the JSON string escaping and the UTF-8 repair: the repair is
// idempotent, the literal always parses, reads back as the repaired text, and is
// exactly what the bridge's document writer (nlohmann/json) makes of that text.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "base/json/utf8.hpp"
#include "base/json/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using nlohmann::json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string repaired = qv::json::utf8_lossy(text);
  if (qv::json::utf8_lossy(repaired) != repaired || !qv::json::is_valid_utf8(repaired)) std::abort();
  std::string out;
  qv::json::append_string(out, text);
  auto parsed = json::parse(out, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_string() || parsed.get<std::string>() != repaired) std::abort();
  if (out != json(repaired).dump(-1, ' ', false, json::error_handler_t::replace)) std::abort();
  return 0;
}
