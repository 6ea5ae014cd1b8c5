// The program's own command table. It recognises six exact, case-sensitive names:
// `get_app_version` answers inline on the main thread; the five others move the whole
// call into a task on the shell's task runtime and answer from there.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell/app.hpp"

namespace qv::app {

inline constexpr std::string_view PROCESS_WITH_AI = "process_with_ai";
inline constexpr std::string_view QUERY_OLLAMA = "query_ollama";
inline constexpr std::string_view CHECK_OLLAMA = "check_ollama";
inline constexpr std::string_view EXPORT_NOTES = "export_notes";
inline constexpr std::string_view READ_IMAGE_BASE64 = "read_image_base64";
inline constexpr std::string_view GET_APP_VERSION = "get_app_version";

// The answer to a model-server call given while the runtime's network queue is full.
inline constexpr std::string_view MODEL_CALLS_WAITING = "Too many model-server calls are waiting; try again later";

// The answer of `get_app_version`: a literal of its own, not the configuration's.
inline constexpr std::string_view APP_VERSION = "1.0.0";

// The shell's command handler. Returns false, leaving the call unanswered, for any name
// that is not exactly one of the six; true when it answered the call or handed it to a
// task that will. Arguments are read in the table's order; the first missing or mistyped
// one is the answer and the command's body does not run.
bool dispatch_command(shell::Call& call, shell::Application& app);

std::string get_app_version();

}  // namespace qv::app
