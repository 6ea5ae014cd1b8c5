// Which addresses the page may have opened in the system's default program: web links,
// mail and telephone addresses. A path or any other scheme could start a program or
// open a local file on the page's say-so, so it is refused.
#pragma once

#include <string_view>

#include "base/result.hpp"

namespace qv::services {

// Succeeds for an http or https address with a host, or a mailto or tel address with
// something after the colon, holding no space or control character; otherwise the
// refusal.
Result<Unit> check_openable(std::string_view url);

}  // namespace qv::services
