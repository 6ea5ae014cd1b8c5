// The reader's reason texts, in one place. Every reading error is one of these (or a
// caller's own reason such as "missing field `id`"), followed by " at line {} column {}".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::json::reason {

inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
// Never produced by this grammar (a key that is no string is "key must be a string");
// kept so the set of reasons is complete in one place.
inline constexpr std::string_view expected_double_quote = "expected `\"`";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";

// "invalid type: {found}, expected {wanted}": the wanted half for the reader's own
// typed reads. Callers name their own records ("struct Note").
inline constexpr std::string_view wanted_string = "a string";
inline constexpr std::string_view wanted_sequence = "a sequence";
inline constexpr std::string_view wanted_map = "a map";
inline constexpr std::string_view wanted_boolean = "a boolean";
inline constexpr std::string_view wanted_number = "a number";
inline constexpr std::string_view wanted_null = "null";

// The reader's description of a value of the wrong kind:
// "invalid type: {found}, expected {wanted}".
inline constexpr std::string_view invalid_type = "invalid type: ";
inline constexpr std::string_view expected = ", expected ";
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_boolean = "boolean";    // then " `true`"
inline constexpr std::string_view found_integer = "integer";    // then " `5`"
inline constexpr std::string_view found_float = "floating point";  // then " `1.5`"
inline constexpr std::string_view found_string = "string";      // then " \"text\""
inline constexpr std::string_view found_sequence = "sequence";
inline constexpr std::string_view found_map = "map";

// Reasons of record readers built on the reader, with the field's name in backticks.
inline std::string missing_field(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}
inline std::string duplicate_field(std::string_view field) {
  return "duplicate field `" + std::string(field) + "`";
}
// "invalid length {}, expected {}" for a record in array form with too few values.
inline std::string invalid_length(std::size_t length, std::string_view wanted) {
  return "invalid length " + std::to_string(length) + std::string(expected) + std::string(wanted);
}

// Position suffix: " at line {} column {}".
inline constexpr std::string_view at_line = " at line ";
inline constexpr std::string_view column = " column ";

}  // namespace qv::json::reason
