// The program's own command table and the two commands whose bodies live here. The
// table recognises six exact, case-sensitive names: the two synchronous commands answer
// inline on the main thread; the four others move the whole call into a task on the
// shell's task runtime and answer from there.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "platform/shell/app.hpp"

namespace qv::host {

inline constexpr std::string_view PROCESS_WITH_AI = "process_with_ai";
inline constexpr std::string_view QUERY_OLLAMA = "query_ollama";
inline constexpr std::string_view CHECK_OLLAMA = "check_ollama";
inline constexpr std::string_view EXPORT_NOTES = "export_notes";
inline constexpr std::string_view READ_IMAGE_BASE64 = "read_image_base64";
inline constexpr std::string_view GET_APP_VERSION = "get_app_version";

// The answer of `get_app_version`: a literal of its own, not the configuration's.
inline constexpr std::string_view APP_VERSION = "1.0.0";
// "Failed to read image: {}"
inline constexpr std::string_view READ_IMAGE_FAILED = "Failed to read image: ";

// The shell's command handler. Returns false, leaving the call unanswered, for any name
// that is not exactly one of the six; true when it answered the call or handed it to a
// task that will. Arguments are read in the table's order; the first missing or mistyped
// one is the answer and the command's body does not run.
bool dispatch_command(shell::Call& call, shell::Application& app);

// The whole file at `path` (relative to the working folder) as "data:{type};base64,{b64}".
// The type comes from the name alone (`image_type_for`); the content is never examined.
// Fails with "Failed to read image: {system message} (os error {n})".
Result<std::string> read_image_base64(std::string_view path);

// The image type for the text after the last "." of the whole path (the whole path when
// it has none), lower-cased: jpg/jpeg, png, gif, webp, bmp; "image/png" for anything else.
std::string_view image_type_for(std::string_view path);

// Standard Base64 with "=" padding and no line breaks: 4 * ceil(n / 3) characters.
std::string base64_encode(std::span<const unsigned char> bytes);

// "1.0.0".
std::string get_app_version();

}  // namespace qv::host
