// Finishing a request of our URI scheme with a whole body held in memory.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

namespace qv::gtk {

// Answers `request` with `status`, `content_type` (the full type: its MIME type is also
// the response's type) and `body`, which the engine reads without a copy.
void respond(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, std::string body);
void respond(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type,
             std::vector<unsigned char> body);

}  // namespace qv::gtk
