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

// Grows `out` to hold at least `capacity` bytes without writing them. Past a megabyte
// it reserves at least 40 MiB at once, as its own mapping asked to be backed by huge
// pages: reserved but unwritten memory costs nothing, whereas each growth step would
// copy the whole text, a fresh buffer of many megabytes costs a page fault per 4 KiB
// on first write, and a buffer above the C library's largest mmap threshold (32 MiB)
// goes back to the system when freed instead of staying in a worker thread's heap.
void reserve_text(std::string& out, std::size_t capacity);

// `text` with each maximal invalid UTF-8 subsequence replaced by U+FFFD.
std::string repair_utf8(std::string_view text);

}  // namespace qv::services
