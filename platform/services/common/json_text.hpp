// JSON text written straight into a string, for the hot paths that cannot afford a
// document tree (rows of a select), and the UTF-8 repair that keeps one broken byte
// from failing a call: invalid UTF-8 becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::services {

// Appends `text` as a JSON string literal, quotes included. Escapes only what JSON
// requires (quote, backslash, control characters); every other character is written
// as UTF-8. Each maximal invalid UTF-8 subsequence is written as U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends an integer as a JSON number.
void append_json_integer(std::string& out, std::int64_t value);

// Appends a real number in its shortest round-trip form; NaN and infinities, which JSON
// cannot hold, are written as null.
void append_json_real(std::string& out, double value);

// `text` with each maximal invalid UTF-8 subsequence replaced by U+FFFD.
std::string repair_utf8(std::string_view text);

}  // namespace qv::services
