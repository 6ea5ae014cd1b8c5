// Numbers written straight into a JSON text, and the growth of a large text, for the
// hot paths that cannot afford a document tree (rows of a select). Strings go through
// qv_json's append_string (base/json/writer.hpp), the native side's one escaping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::services {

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

}  // namespace qv::services
