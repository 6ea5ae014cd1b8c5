// Hexadecimal digits, written by the JSON writers and read the same way by the JSON reader's "\uXXXX" escapes, the
// bridge's lone-surrogate repair and the asset lookup's percent-decoding.
#pragma once

namespace qv {

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lower-case hexadecimal digit of a value from 0 to 15, as the JSON writers put it
// in "\uXXXX" escapes.
constexpr char hex_digit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

}  // namespace qv
