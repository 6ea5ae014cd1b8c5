// The strict streaming JSON reader: a pull reader over one text, no document tree.
// The caller walks the value it expects (arrays by element, objects by key), reads
// scalars into its own records and skips what it does not know. Every error is one
// text: a reason from reasons.hpp (or the caller's own) followed by
// " at line {} column {}".
//
// Position rule: a position names the place just after the last byte the reader has
// consumed, as a line counted from 1 and a column counted in bytes within that line
// (0 when nothing of the line has been consumed). When reading stops at a byte that
// is wrong (an unexpected character, a bad escape, a trailing character, the "]" of a
// trailing comma) that byte counts as consumed, so the column is that byte's own
// (1-based) column; at the end of the text the position is the end of the text. Errors
// the caller raises with error_here() point just after what it has read: the closing
// quote of a key, the closing bracket of a container, the last byte of a scalar.
//
// After an error the reader is spent: report the error and stop using it.
//
// Grammar: RFC 8259, nothing more. White space is space, tab, line feed and carriage
// return only. Numbers follow the JSON number syntax exactly (no leading zeros, no
// "+", no bare "." or exponent).
//
// Example, reading {"name": "...", ...} and skipping other members:
//
//   qv::json::Reader r(text);
//   if (auto b = r.begin_object(); !b) return b.error();
//   for (;;) {
//     auto key = r.next_key();
//     if (!key) return key.error();
//     if (!*key) break;                       // "}" consumed
//     if (**key == "name") { if (auto s = r.read_string(name); !s) return s.error(); }
//     else if (auto s = r.skip_value(); !s) return s.error();
//   }
//   if (auto e = r.finish(); !e) return e.error();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace qv::json {

// The kind of value that starts at the reader's position.
enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

// What to do with text that is not valid Unicode: an escaped lone surrogate
// ("\ud800" without its low half, or "\udc00" alone) or ill-formed UTF-8 inside a
// string.
enum class BrokenText : std::uint8_t {
  reject,   // the read fails (see reasons below)
  replace,  // the broken part reads as U+FFFD
};

struct ReaderOptions {
  // Containers that may be open at once, counting from the outermost value; opening
  // one more fails with "recursion limit exceeded". No value means no limit. The
  // limit holds for skipped values too.
  std::optional<std::size_t> max_depth;
  // Escaped lone surrogates. Rejected as: a high surrogate not followed by "\u"
  // -> "unexpected end of hex escape"; a high surrogate followed by "\uXXXX" that is
  // no low surrogate -> "lone leading surrogate in hex escape"; a low surrogate on its
  // own -> "invalid unicode code point".
  BrokenText lone_surrogates = BrokenText::reject;
  // Ill-formed UTF-8 inside strings (keys included). Rejected as
  // "invalid unicode code point". Outside strings any non-ASCII byte is a syntax error.
  BrokenText invalid_utf8 = BrokenText::reject;
};

// A JSON number as read: an integer that fits 64 bits (unsigned when not negative,
// signed when negative), otherwise a double. "-0" reads as the double -0.0.
using Number = std::variant<std::uint64_t, std::int64_t, double>;

struct Position {
  std::size_t line;    // from 1
  std::size_t column;  // bytes within the line; 0 before its first byte
};

class Reader {
 public:
  // The text must outlive the reader and every view it hands out.
  explicit Reader(std::string_view text, ReaderOptions options = {});

  // Skips white space (and the ":" after a key) and tells which kind of value starts
  // there, consuming nothing of it. Errors: "EOF while parsing a value" at the end,
  // "expected value" at any other byte.
  Result<Kind> peek();

  // Typed reads of the value at the position. A value of another kind fails with
  // invalid_type() and the wanted text given with each.
  Result<Unit> read_null();                        // wanted "null"
  Result<bool> read_bool();                        // wanted "a boolean"
  Result<Number> read_number();                    // wanted "a number"
  // The string's text, escapes resolved, into `out` (replacing its contents).
  Result<Unit> read_string(std::string& out);      // wanted "a string"
  // The same as a view, valid until the next call on this reader.
  Result<std::string_view> read_string_view();     // wanted "a string"

  // Arrays. begin_array consumes "[" (wanted "a sequence"). Then call next_element
  // before every element: true when an element follows (read or skip it before the
  // next call), false once "]" has been consumed. Errors: "trailing comma",
  // "expected `,` or `]`", "EOF while parsing a list".
  Result<Unit> begin_array();
  Result<bool> next_element();
  // For arrays of a fixed length: after the last wanted element, the array must end.
  // Another element fails with "trailing characters" (at its first byte), a comma
  // followed by "]" with "trailing comma".
  Result<Unit> end_array();

  // Objects. begin_object consumes "{" (wanted "a map"). next_key gives the next
  // member's key, escapes resolved (compare it byte for byte), or no value once "}"
  // has been consumed. The key's view is valid until the next call. After a key the
  // member's value must be read or skipped; the ":" is consumed by that read, so an
  // error raised right after next_key points at the end of the key. Errors:
  // "key must be a string", "trailing comma", "expected `,` or `}`",
  // "EOF while parsing an object", and "expected `:`" when the value is read.
  Result<Unit> begin_object();
  Result<std::optional<std::string_view>> next_key();

  // Reads the value at the position, of any kind and any depth, and drops it without
  // building anything. It must be well-formed (escapes, surrogates and UTF-8 are
  // checked as for a read; a number's syntax, not its range). Iterative: the depth
  // costs one bit per level, no stack.
  Result<Unit> skip_value();

  // After the outermost value: only white space may follow, else
  // "trailing characters" at the first other byte.
  Result<Unit> finish();

  // The error for a value of the wrong kind at the position, after reading it: the
  // whole scalar, or only the opening bracket of a container.
  // "invalid type: {found}, expected {wanted}" with found one of "null",
  // "boolean `true`", "integer `5`", "floating point `1.5`", "string \"text\"" (the
  // text escaped as a JSON string), "sequence", "map". When the value itself is
  // malformed, that syntax error instead.
  Error invalid_type(std::string_view wanted);

  // The caller's own reason with the current position appended.
  Error error_here(std::string_view reason) const;

  Position position() const;
  // Bytes consumed so far.
  std::size_t offset() const { return pos_; }
  // Containers open now.
  std::size_t depth() const { return frames_.size(); }

 private:
  // One bit per open container (true for an object), packed, so that skipping a value
  // nested millions of levels deep costs a few hundred kilobytes.
  class Frames {
   public:
    void push(bool object);
    void pop() { --size_; }
    bool top_is_object() const { return (words_[(size_ - 1) / 64] >> ((size_ - 1) % 64)) & 1U; }
    std::size_t size() const { return size_; }

   private:
    std::vector<std::uint64_t> words_;
    std::size_t size_ = 0;
  };

  // The steps behind the public calls. Each returns false after a failure, with the
  // reason in fault_ and the position where reading stopped; the public calls turn
  // that into the error text, so the hot paths build no texts.
  bool step_before_value();
  bool step_peek(Kind& kind);
  bool step_literal(std::string_view word);
  bool step_number(Number* value);
  bool step_string(std::string& buffer, bool build, std::string_view* text);
  bool step_escape(std::string& buffer, bool build);
  bool step_hex4(std::uint32_t& unit);
  bool step_open(bool object);
  void step_close();
  bool step_element(bool& more);
  bool step_key(bool build, std::string_view* key, bool& more);
  bool step_skip();
  bool fail(std::string_view why) {
    fault_ = why;
    return false;
  }
  bool fail_at_next(std::string_view why) {
    if (!at_end()) ++pos_;
    return fail(why);
  }
  Error fault() const { return error_here(fault_); }
  void skip_whitespace();
  bool at_end() const { return pos_ >= size_; }

  std::string_view text_;
  // The text's bytes and length, for the hot loops.
  const char* data_;
  std::size_t size_;
  ReaderOptions options_;
  std::size_t pos_ = 0;
  Frames frames_;
  // The innermost container has not had an element yet. Every outer one has (the
  // element that holds the inner one), so one flag is enough.
  bool first_ = false;
  // A key was read and its ":" is still ahead.
  bool colon_pending_ = false;
  std::string_view fault_;
  std::string scratch_;
};

// " at line {} column {}" for a position.
std::string position_suffix(Position position);

}  // namespace qv::json
