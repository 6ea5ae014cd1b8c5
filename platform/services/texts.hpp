// The single-file services' own texts (dialog, opener, file system, global shortcuts):
// every refusal they answer with, byte for byte, in one place to check at a glance.
#pragma once

#include <string>
#include <string_view>

namespace qv::services::text {

// "dialog": what is wrong with the options.
inline constexpr std::string_view filters_not_array = "filters must be an array";
inline constexpr std::string_view bad_filter = "each filter must be an object with a name and a list of extensions";
inline constexpr std::string_view bad_extension = "each filter extension must be a string";
inline constexpr std::string_view bad_kind = "expected \"info\", \"warning\" or \"error\"";
// A chosen file whose name is not UTF-8 text, shown with U+FFFD for the broken bytes.
// The page recognises the refusal by its opening words.
inline std::string name_not_text(std::string_view shown_path) {
  return "The chosen file's name is not valid UTF-8 text, so it cannot be used: \"" + std::string(shown_path) +
         "\". Rename the file and choose it again.";
}

// "shell" (the opener).
inline std::string refused_to_open(std::string_view url) {
  return "Refused to open \"" + std::string(url) + "\": only http, https, mailto and tel addresses can be opened";
}
inline std::string refused_program(std::string_view url) {
  return "Refused to open \"" + std::string(url) + "\" with a chosen program: the system's default program opens it";
}

// "fs": every path is refused.
inline constexpr std::string_view no_path_allowed = "Refused: the file system scope allows no path";
inline std::string path_not_allowed(std::string_view path) {
  return "Refused to access \"" + std::string(path) + "\": the file system scope allows no path";
}

// "global-shortcut".
inline constexpr std::string_view cannot_register =
    "Global shortcuts are not available: no shortcut can be registered here";
inline constexpr std::string_view none_registered = "No global shortcut is registered here";

}  // namespace qv::services::text
