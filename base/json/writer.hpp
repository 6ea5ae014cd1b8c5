// JSON text out: the string escaping every JSON text of the native side uses, and a
// small writer with a compact and a pretty layout.
//
// Escaping, and only this: '"' -> \", '\' -> \\, U+0008 U+0009 U+000A U+000C U+000D ->
// \b \t \n \f \r, any other character below U+0020 -> \u00xx with lower-case hex
// digits. Everything else, "/" and U+007F and all non-ASCII characters included, is
// written as itself in UTF-8. Ill-formed UTF-8 in the input is written as U+FFFD, so
// the result is always valid JSON text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::json {

// Appends `text` to `out` as a JSON string literal, quotes included.
void append_string(std::string& out, std::string_view text);

// `text` as a JSON string literal, quotes included.
std::string string_literal(std::string_view text);

enum class Layout : std::uint8_t {
  // No white space at all: {"a":[1,2]}
  compact,
  // Two spaces per level, every element on its own line, ": " after keys, empty
  // containers as "[]" and "{}", no line feed after the last bracket.
  pretty,
};

// Appends one JSON value to a text as it is described by calls: containers opened and
// closed in pairs, inside objects a key() before every value. Writing into memory
// cannot fail. Calls out of order (a value without its key, an unclosed container)
// are the caller's bug and give text that is no JSON.
class Writer {
 public:
  explicit Writer(Layout layout = Layout::compact) : layout_(layout) {}

  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void key(std::string_view name);
  void string(std::string_view value);
  void number(std::uint64_t value);
  void number(std::int64_t value);
  void boolean(bool value);
  void null();
  // A value that is JSON text already (a fixed fragment such as a constant options
  // object), written as it stands.
  void raw(std::string_view json);

  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void open(char bracket);
  void close(char bracket);
  void before_value();
  void new_line(std::size_t depth);

  Layout layout_;
  std::string out_;
  // One entry per open container: whether it has an element yet.
  std::vector<bool> filled_;
  bool after_key_ = false;
};

}  // namespace qv::json
