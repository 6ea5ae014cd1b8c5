// Bridge messages from the page: any bytes either parse or are refused, never crash;
// what parses writes back as valid JSON that parses to the same document; and the
// development host's page rewriting keeps the page around its one inserted tag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/devhost/bridge_script.hpp"
#include "platform/devhost/devhost.hpp"
#include "platform/shell/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = qv::shell::parse_message(text);
  if (parsed) {
    const std::string written = qv::shell::to_json_text(*parsed);
    auto again = qv::shell::parse_message(written);
    if (!again || qv::shell::to_json_text(*again) != written) std::abort();
  }
  const std::string page = qv::devhost::inject_bridge_tag(text);
  if (page.size() != text.size() + qv::devhost::BRIDGE_TAG.size()) std::abort();
  return 0;
}
