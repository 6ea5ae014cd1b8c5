// JSON string escaping and the compact/pretty writer.
#include "base/json/writer.hpp"

#include <charconv>

#include "base/hex.hpp"
#include "base/json/scan.hpp"
#include "base/json/utf8.hpp"

namespace qv::json {

// Plain bytes and well-formed sequences only move i; the pending run [run, i) is copied out only
// before an escape, a U+FFFD or the closing quote.
void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  // Bytes from `run` on are written as they are; well-formed UTF-8 stays in the run,
  // so text is copied in long pieces and only an escape or a U+FFFD ends one.
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    i = detail::skip_plain(text, i);
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (const std::size_t n = detail::sequence_length(text, i); n != 0) {
        i += n;
        continue;
      }
      // The run so far is flushed first, so the replacement lands after the bytes that came before
      // the ill-formed part.
      out.append(text.data() + run, i - run);
      out.append(replacement_character);
      i += utf8_invalid_length(text.substr(i));
      run = i;
      continue;
    }
    // Here c is below 0x80 but not plain: a quote, a backslash or a control character.
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case 0x08: out.append("\\b"); break;
      case 0x09: out.append("\\t"); break;
      case 0x0A: out.append("\\n"); break;
      case 0x0C: out.append("\\f"); break;
      case 0x0D: out.append("\\r"); break;
      default:
        out.append("\\u00");
        out.push_back(hex_digit(c >> 4));
        out.push_back(hex_digit(c));
        break;
    }
    // The escaped byte is consumed, so the next run starts just after it.
    run = ++i;
  }
  out.append(text.data() + run, i - run);
  out.push_back('"');
}

std::string string_literal(std::string_view text) {
  std::string out;
  // Two more for the quotes; escapes or replacements may still make the string grow.
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

void Writer::new_line(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void Writer::before_value() {
  // A value after a key gets no comma and no line break, since key() already wrote ": ".
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no container around it, so nothing goes before it.
  if (filled_.empty()) return;
  if (filled_.back()) out_.push_back(',');
  filled_.back() = true;
  // The depth is the count of open containers, so an element of an array inside an object is
  // indented four spaces.
  if (layout_ == Layout::pretty) new_line(filled_.size());
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  filled_.push_back(false);
}

void Writer::close(char bracket) {
  const bool filled = filled_.back();
  filled_.pop_back();
  // After the pop, the size is the parent's depth, so the bracket lines up under its opener. An
  // empty container gets no line break and prints as [] or {}.
  if (filled && layout_ == Layout::pretty) new_line(filled_.size());
  out_.push_back(bracket);
}

void Writer::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_.append(layout_ == Layout::pretty ? ": " : ":");
  after_key_ = true;
}

void Writer::string(std::string_view value) {
  before_value();
  append_string(out_, value);
}

void Writer::number(std::uint64_t value) {
  before_value();
  // 24 bytes hold the 20 digits of the largest uint64 or a sign and 19 digits of an int64.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
}

void Writer::number(std::int64_t value) {
  before_value();
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
}

void Writer::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void Writer::null() {
  before_value();
  out_.append("null");
}

// It still goes through before_value so commas and indents stay right, but the fragment itself is
// not re-indented.
void Writer::raw(std::string_view json) {
  before_value();
  out_.append(json);
}

}  // namespace qv::json
