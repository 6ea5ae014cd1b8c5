// UTF-8 checks shared by the JSON reader and writer: where a well-formed sequence ends,
// and a lossy conversion that puts U+FFFD in place of every ill-formed part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::json {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence that starts at text[0] (1 to 4), or 0 when
// it is ill-formed or cut short. `text` must not be empty.
std::size_t utf8_sequence_length(std::string_view text);

// Length of the maximal ill-formed part that starts at text[0] (at least 1), for a
// text whose utf8_sequence_length is 0: the bytes that one U+FFFD stands for, following
// the Unicode "maximal subpart" practice.
std::size_t utf8_invalid_length(std::string_view text);

// Appends a code point (at most U+10FFFF, no surrogate) to `out` in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The code point of a well-formed sequence, as utf8_sequence_length measured it.
char32_t decode_utf8(std::string_view sequence);

// True when the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The text with every ill-formed part replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

}  // namespace qv::json
