// Finishing a request of our URI scheme with a whole body held in memory.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

namespace qv::gtk {

// Whether the engine may keep a response to reuse for the same address.
enum class Caching { allowed, no_store };

// Answers `request` with `status`, `content_type` (the full type: its MIME type is also
// the response's type) and `body`, which the engine reads without a copy.
void respond(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, std::string body,
             Caching caching = Caching::allowed);
void respond(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type,
             std::vector<unsigned char> body);

}  // namespace qv::gtk
