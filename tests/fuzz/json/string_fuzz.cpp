// Any bytes through the streaming JSON writer: the literal always parses, reads back as
// the UTF-8-repaired text, and is exactly what the document writer makes of that text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/common/json_text.hpp"
#include "platform/shell/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string repaired = qv::services::repair_utf8(text);
  if (qv::services::repair_utf8(repaired) != repaired) std::abort();
  std::string out;
  qv::services::append_json_string(out, text);
  auto parsed = qv::shell::Json::parse(out, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_string() || parsed.get<std::string>() != repaired) std::abort();
  if (out != qv::shell::to_json_text(qv::shell::Json(repaired))) std::abort();
  return 0;
}
