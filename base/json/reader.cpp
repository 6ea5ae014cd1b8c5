// The pull reader. One pass over the text; the only memory it keeps is one bit per
// open container and a scratch buffer for the last key or string that needed
// unescaping. Positions (line, column) are counted only when an error is made.
#include "base/json/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/hex.hpp"
#include "base/json/reasons.hpp"
#include "base/json/scan.hpp"
#include "base/json/utf8.hpp"
#include "base/json/writer.hpp"

namespace qv::json {

namespace {

// Only ASCII 0-9, whatever the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// UTF-16 halves: D800-DBFF leads a pair, DC00-DFFF ends it.
bool is_high_surrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A double as the "floating point `{}`" text shows it: the shortest digits that read
// back as the same double, never in exponent form, always with a decimal point.
std::string describe_double(double value) {
  // Enough for any double in fixed notation: the largest finite one has 309 integer digits, and
  // the smallest subnormal needs about 330 characters.
  char buffer[512];
  // With no precision given, to_chars writes the shortest digits that read back; fixed keeps them
  // out of exponent form, so 1e21 prints as 1000000000000000000000.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  // Whole doubles come out without a point: 2.0 prints as "2" and becomes "2.0" here.
  if (text.find('.') == std::string::npos) text.append(".0");
  return text;
}

std::string describe_number(const Number& number) {
  std::string digits;
  // The variant's alternative, not the text, decides between the integer and floating-point
  // wording: -3 read as int64 gives "integer `-3`", 1.5 gives "floating point `1.5`".
  if (const auto* u = std::get_if<std::uint64_t>(&number)) {
    digits = std::to_string(*u);
  } else if (const auto* i = std::get_if<std::int64_t>(&number)) {
    digits = std::to_string(*i);
  } else {
    return std::string(reason::found_float) + " `" + describe_double(std::get<double>(number)) + "`";
  }
  return std::string(reason::found_integer) + " `" + digits + "`";
}

// Whether a number whose double conversion was out of range is too large (rather than
// too small, which reads as zero): its leading digit's decimal exponent decides.
bool overflows(std::string_view digits) {
  std::size_t i = digits.front() == '-' ? 1 : 0;
  long long exponent = 0;
  const std::size_t e = digits.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::size_t j = e + 1;
    bool negative = false;
    if (digits[j] == '+' || digits[j] == '-') negative = digits[j++] == '-';
    // Clamped at one billion so a long run of exponent digits cannot overflow long long.
    for (; j < digits.size(); ++j) exponent = std::min(exponent * 10 + (digits[j] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  // The digits between the sign and the exponent.
  const std::string_view mantissa = digits.substr(i, (e == std::string_view::npos ? digits.size() : e) - i);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t lead = mantissa.find_first_of("123456789");
  // A mantissa of zeros only is zero, never too large.
  if (lead == std::string_view::npos) return false;
  // The power of ten of the first non-zero digit: "123.4" has lead 0, point 3, giving 2; "0.005"
  // has lead 4, point 1, giving -3.
  const long long lead_exponent =
      lead < point ? static_cast<long long>(point - lead - 1) : -static_cast<long long>(lead - point);
  // A value of at least 1 that is out of range can only be too large, one below 1 only too small:
  // "1e400" sums to 400 and fails, "1e-400" sums to -400 and reads as zero.
  return exponent + lead_exponent >= 0;
}

}  // namespace

std::string position_suffix(Position position) {
  return std::string(reason::at_line) + std::to_string(position.line) + std::string(reason::column) +
         std::to_string(position.column);
}

// data_ and size_ cache the view's pointer and length; nothing is copied, so the text must outlive
// the reader.
Reader::Reader(std::string_view text, ReaderOptions options)
    : text_(text), data_(text.data()), size_(text.size()), options_(options) {}

void Reader::Frames::push(bool object) {
  // A word is added only when the count reaches a new multiple of 64 with no word there yet; after
  // pops the words stay and are reused, so the vector never shrinks.
  if (size_ % 64 == 0 && size_ / 64 == words_.size()) words_.push_back(0);
  std::uint64_t& word = words_[size_ / 64];
  const std::uint64_t bit = std::uint64_t{1} << (size_ % 64);
  // Set or cleared explicitly because a reused word still holds bits of containers closed earlier.
  word = object ? (word | bit) : (word & ~bit);
  ++size_;
}

Position Reader::position() const {
  const std::string_view consumed = text_.substr(0, pos_);
  const std::size_t lines = static_cast<std::size_t>(std::count(consumed.begin(), consumed.end(), '\n'));
  const std::size_t last = consumed.rfind('\n');
  const std::size_t line_start = last == std::string_view::npos ? 0 : last + 1;
  return Position{lines + 1, pos_ - line_start};
}

Error Reader::error_here(std::string_view why) const {
  return Error{std::string(why) + position_suffix(position())};
}

void Reader::skip_whitespace() {
  while (pos_ < size_) {
    const char c = data_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

// ---- steps ----------------------------------------------------------------------

bool Reader::step_before_value() {
  // The colon left pending by step_key is consumed here, so a missing colon is reported when the
  // value is read, not when the key is.
  if (colon_pending_) {
    skip_whitespace();
    // A pending colon only follows a key, so an end here is an object EOF.
    if (at_end()) return fail(reason::eof_object);
    if (data_[pos_] != ':') return fail_at_next(reason::expected_colon);
    ++pos_;
    colon_pending_ = false;
  }
  skip_whitespace();
  return true;
}

bool Reader::step_peek(Kind& kind) {
  if (!step_before_value()) return false;
  if (at_end()) return fail(reason::eof_value);
  // The first byte alone decides the kind; the value is checked by the read that follows, so "nul"
  // still peeks as null.
  switch (data_[pos_]) {
    case 'n': kind = Kind::null; return true;
    case 't':
    case 'f': kind = Kind::boolean; return true;
    case '"': kind = Kind::string; return true;
    case '[': kind = Kind::array; return true;
    case '{': kind = Kind::object; return true;
    default:
      if (data_[pos_] == '-' || is_digit(data_[pos_])) {
        kind = Kind::number;
        return true;
      }
      return fail_at_next(reason::expected_value);
  }
}

bool Reader::step_literal(std::string_view word) {
  for (const char expected : word) {
    if (at_end()) return fail(reason::eof_value);
    // A truncated literal at the end reports EOF, a wrong byte points at itself: "tru" fails with
    // EOF, "trux" at the x.
    if (data_[pos_] != expected) return fail_at_next(reason::expected_ident);
    ++pos_;
  }
  return true;
}

// Reads the number at the position; converts it only when `value` is given (skipping
// checks the syntax alone, so a huge exponent is no error there).
bool Reader::step_number(Number* value) {
  const std::size_t start = pos_;
  const bool negative = data_[pos_] == '-';
  if (negative) ++pos_;
  if (at_end()) return fail(reason::eof_value);
  // A leading 0 must stand alone before a fraction or exponent: "01" fails at the 1, while "0.5"
  // and "0e2" pass.
  if (data_[pos_] == '0') {
    ++pos_;
    if (!at_end() && is_digit(data_[pos_])) return fail_at_next(reason::invalid_number);
  } else if (is_digit(data_[pos_])) {
    while (!at_end() && is_digit(data_[pos_])) ++pos_;
  } else {
    return fail_at_next(reason::invalid_number);
  }
  // Any fraction or exponent makes the number a double, even when whole: "1.0" and "1e2" read as
  // doubles.
  bool integral = true;
  if (!at_end() && data_[pos_] == '.') {
    integral = false;
    ++pos_;
    if (at_end()) return fail(reason::eof_value);
    if (!is_digit(data_[pos_])) return fail_at_next(reason::invalid_number);
    while (!at_end() && is_digit(data_[pos_])) ++pos_;
  }
  if (!at_end() && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (!at_end() && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    if (at_end()) return fail(reason::eof_value);
    if (!is_digit(data_[pos_])) return fail_at_next(reason::invalid_number);
    while (!at_end() && is_digit(data_[pos_])) ++pos_;
  }
  // Skipping stops here, after the syntax, so a huge exponent is no error.
  if (value == nullptr) return true;

  const std::string_view digits = text_.substr(start, pos_ - start);
  if (integral) {
    std::uint64_t magnitude = 0;
    bool fits = true;
    // The overflow test runs before each multiply: 18446744073709551615 fits exactly, while one
    // more clears fits and the number falls through to a double.
    for (std::size_t i = negative ? 1 : 0; i < digits.size() && fits; ++i) {
      const auto d = static_cast<std::uint64_t>(digits[i] - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) fits = false;
      else magnitude = magnitude * 10 + d;
    }
    // 2^63 fits int64 only as a negative and is special-cased, since negating it as int64 would
    // overflow.
    constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
    if (fits && !negative) {
      *value = magnitude;
      return true;
    }
    // magnitude != 0 sends "-0" on to the double path, where it reads as -0.0; negatives beyond
    // -2^63 also become doubles.
    if (fits && negative && magnitude != 0 && magnitude <= most_negative) {
      *value = magnitude == most_negative ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
      return true;
    }
  }
  double d = 0;
  // The token was delimited by the syntax check above, so from_chars is expected to take all of
  // it.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero of its sign; too large is an error.
    if (overflows(digits)) return fail(reason::number_out_of_range);
    d = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != digits.data() + digits.size() || std::isinf(d)) {
    return fail(reason::number_out_of_range);
  }
  *value = d;
  return true;
}

bool Reader::step_hex4(std::uint32_t& unit) {
  unit = 0;
  for (int k = 0; k < 4; ++k) {
    if (at_end()) return fail(reason::eof_string);
    // Big-endian accumulation: "00e9" gives 0xE9. A non-hex digit points at itself; an end of text
    // among the four digits is a string EOF.
    const int d = hex_digit_value(data_[pos_]);
    if (d < 0) return fail_at_next(reason::invalid_escape);
    ++pos_;
    unit = unit * 16 + static_cast<std::uint32_t>(d);
  }
  return true;
}

bool Reader::step_escape(std::string& buffer, bool build) {
  ++pos_;  // the backslash
  if (at_end()) return fail(reason::eof_string);
  // pos_ moves past the escape letter before it is checked, so an unknown escape such as "\q" is
  // reported at the q's own column without fail_at_next.
  const char c = data_[pos_++];
  char plain = 0;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return fail(reason::invalid_escape);
  }
  if (c != 'u') {
    // Without building, escapes are only validated.
    if (build) buffer.push_back(plain);
    return true;
  }

  const bool replace = options_.lone_surrogates == BrokenText::replace;
  std::uint32_t unit = 0;
  if (!step_hex4(unit)) return false;
  // A loop because, when lone surrogates are replaced, the escape after a lone high
  // surrogate may itself start a pair.
  for (;;) {
    // A low surrogate first, or after a replaced high one, has no partner.
    if (is_low_surrogate(unit)) {
      if (!replace) return fail(reason::invalid_code_point);
      if (build) buffer.append(replacement_character);
      return true;
    }
    if (!is_high_surrogate(unit)) {
      // An ordinary code point below the surrogates or above them within 16 bits, appended as
      // UTF-8.
      if (build) append_utf8(buffer, static_cast<char32_t>(unit));
      return true;
    }
    // A high surrogate needs "\u" and a low surrogate right after it.
    if (at_end()) return fail(reason::eof_string);
    // Two bytes of lookahead, nothing consumed, so in replace mode the text after a lone high
    // surrogate is left for the string loop.
    const bool escape_follows = data_[pos_] == '\\' && pos_ + 1 < size_ && data_[pos_ + 1] == 'u';
    if (!escape_follows) {
      if (replace) {
        if (build) buffer.append(replacement_character);
        return true;  // what follows is read as usual
      }
      // In reject mode a lone backslash is consumed first, so the error points at the byte after
      // it, where "u" was needed.
      if (data_[pos_] == '\\') {
        ++pos_;
        if (at_end()) return fail(reason::eof_string);
      }
      return fail_at_next(reason::unexpected_end_of_hex_escape);
    }
    pos_ += 2;
    std::uint32_t second = 0;
    if (!step_hex4(second)) return false;
    if (is_low_surrogate(second)) {
      if (build) append_utf8(buffer, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00)));
      return true;
    }
    if (!replace) return fail(reason::lone_leading_surrogate);
    if (build) buffer.append(replacement_character);
    // The second unit is examined again as if it began the escape: ordinary, a lone low half, or a
    // new high half that may pair with the next escape.
    unit = second;
  }
}

// Reads the string at the position (its opening quote). When building, *text is the
// string's content: a view into the source when nothing had to change, otherwise into
// `buffer`. Without building only the syntax and the text's validity are checked.
bool Reader::step_string(std::string& buffer, bool build, std::string_view* text) {
  ++pos_;  // the opening quote
  if (build) buffer.clear();
  std::size_t run = pos_;  // start of the bytes not yet copied to the buffer
  bool buffered = false;   // the content differs from the source: escapes or replacements
  for (;;) {
    // Bytes passed over by detail::skip_plain are kept as they stand; each byte it stops at is
    // examined below.
    pos_ = detail::skip_plain(text_, pos_);
    if (at_end()) return fail(reason::eof_string);
    const auto c = static_cast<unsigned char>(data_[pos_]);
    if (c == '"') {
      // Unchanged text is a view straight into the source, so plain strings cost no copy.
      const std::string_view rest = text_.substr(run, pos_ - run);
      ++pos_;
      if (!build) return true;
      if (buffered) {
        buffer.append(rest);
        *text = buffer;
      } else {
        *text = rest;
      }
      return true;
    }
    // Raw bytes below 0x20 must be escaped inside a string.
    if (c < 0x20) return fail_at_next(reason::control_character);
    if (c == '\\') {
      if (build) buffer.append(text_.substr(run, pos_ - run));
      buffered = true;
      if (!step_escape(buffer, build)) return false;
      run = pos_;
      continue;
    }
    const std::string_view rest = text_.substr(pos_);
    // A well-formed sequence stays in the current run, uncopied.
    if (const std::size_t n = utf8_sequence_length(rest); n != 0) {
      pos_ += n;
      continue;
    }
    if (options_.invalid_utf8 == BrokenText::reject) return fail_at_next(reason::invalid_code_point);
    if (build) {
      buffer.append(text_.substr(run, pos_ - run));
      buffer.append(replacement_character);
    }
    buffered = true;
    // utf8_invalid_length decides how many bytes one U+FFFD stands for.
    pos_ += utf8_invalid_length(rest);
    run = pos_;
  }
}

bool Reader::step_open(bool object) {
  // Checked before the bracket is consumed; fail_at_next then moves past it, so the error points
  // at the bracket itself. With max_depth 2, "[[[" fails at the third "[".
  if (options_.max_depth && frames_.size() >= *options_.max_depth) return fail_at_next(reason::recursion_limit);
  ++pos_;
  frames_.push(object);
  // The first element or key of the new container needs no comma.
  first_ = true;
  return true;
}

void Reader::step_close() {
  ++pos_;
  frames_.pop();
  // The parent has now had an element, the closed container, so first_ is false for it.
  first_ = false;
}

bool Reader::step_element(bool& more) {
  skip_whitespace();
  if (at_end()) return fail(reason::eof_list);
  const char c = data_[pos_];
  if (c == ']') {
    step_close();
    more = false;
    return true;
  }
  more = true;
  if (first_) {
    first_ = false;
    return true;
  }
  if (c != ',') return fail_at_next(reason::expected_list_comma_or_end);
  ++pos_;
  skip_whitespace();
  // Looks past the comma without consuming: "[1,]" fails at the "]".
  if (!at_end() && data_[pos_] == ']') return fail_at_next(reason::trailing_comma);
  return true;
}

bool Reader::step_key(bool build, std::string_view* key, bool& more) {
  skip_whitespace();
  if (at_end()) return fail(reason::eof_object);
  char c = data_[pos_];
  if (c == '}') {
    step_close();
    more = false;
    return true;
  }
  if (!first_) {
    if (c != ',') return fail_at_next(reason::expected_object_comma_or_end);
    ++pos_;
    skip_whitespace();
    if (at_end()) return fail(reason::eof_object);
    c = data_[pos_];
    if (c == '}') return fail_at_next(reason::trailing_comma);
  }
  if (c != '"') return fail_at_next(reason::key_must_be_string);
  first_ = false;
  // Keys share scratch_, so a view from an earlier key or read_string_view is overwritten.
  if (!step_string(scratch_, build, key)) return false;
  colon_pending_ = true;
  more = true;
  return true;
}

// Skips one value without recursion: a container only pushes its bit, and after
// every value the loop closes whatever ends there before looking for the next value.
bool Reader::step_skip() {
  // The depth at the start; the value ends once that depth is reached again after a value.
  const std::size_t base = frames_.size();
  for (;;) {
    Kind kind{};
    if (!step_peek(kind)) return false;
    bool ok = true;
    switch (kind) {
      case Kind::array: ok = step_open(false); break;
      case Kind::object: ok = step_open(true); break;
      case Kind::string: ok = step_string(scratch_, false, nullptr); break;
      case Kind::number: ok = step_number(nullptr); break;
      case Kind::null: ok = step_literal("null"); break;
      case Kind::boolean: ok = step_literal(data_[pos_] == 't' ? "true" : "false"); break;
    }
    if (!ok) return false;
    bool more = false;
    // Closes every container that ends after a value: skipping "[[1]]" from depth 0, after the 1
    // step_element consumes each "]" in turn until the depth is back to 0.
    while (!more) {
      // Checked before any separator is read, so the skip never consumes a comma or bracket of the
      // caller's container.
      if (frames_.size() == base) return true;
      // Keys of skipped objects are checked but not built.
      if (frames_.top_is_object() ? !step_key(false, nullptr, more) : !step_element(more)) return false;
    }
  }
}

// ---- public calls ---------------------------------------------------------------

Result<Kind> Reader::peek() {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  return kind;
}

Result<Unit> Reader::read_null() {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  // invalid_type reads the wrong value through before it reports.
  if (kind != Kind::null) return invalid_type(reason::wanted_null);
  if (!step_literal("null")) return fault();
  return Unit{};
}

Result<bool> Reader::read_bool() {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  if (kind != Kind::boolean) return invalid_type(reason::wanted_boolean);
  const bool value = data_[pos_] == 't';
  if (!step_literal(value ? "true" : "false")) return fault();
  return value;
}

Result<Number> Reader::read_number() {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  if (kind != Kind::number) return invalid_type(reason::wanted_number);
  Number value;
  if (!step_number(&value)) return fault();
  return value;
}

Result<Unit> Reader::read_string(std::string& out) {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  if (kind != Kind::string) return invalid_type(reason::wanted_string);
  std::string_view text;
  // out serves as the unescaping buffer, so text points into it whenever the string had escapes or
  // replacements.
  if (!step_string(out, true, &text)) return fault();
  // Unchanged text is a view into the source; copy it in.
  if (text.data() != out.data()) out.assign(text);
  return Unit{};
}

Result<std::string_view> Reader::read_string_view() {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  if (kind != Kind::string) return invalid_type(reason::wanted_string);
  std::string_view text;
  // The view lives in scratch_ or the source, valid until the next call.
  if (!step_string(scratch_, true, &text)) return fault();
  return text;
}

Result<Unit> Reader::begin_array() {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  if (kind != Kind::array) return invalid_type(reason::wanted_sequence);
  if (!step_open(false)) return fault();
  return Unit{};
}

Result<Unit> Reader::begin_object() {
  Kind kind{};
  if (!step_peek(kind)) return fault();
  if (kind != Kind::object) return invalid_type(reason::wanted_map);
  if (!step_open(true)) return fault();
  return Unit{};
}

Result<bool> Reader::next_element() {
  bool more = false;
  if (!step_element(more)) return fault();
  return more;
}

Result<Unit> Reader::end_array() {
  skip_whitespace();
  if (at_end()) return error_here(reason::eof_list);
  const char c = data_[pos_];
  if (c == ']') {
    step_close();
    return Unit{};
  }
  // A comma after the last wanted element means another element or a trailing comma: either way
  // the array holds more than wanted.
  if (!first_ && c == ',') {
    ++pos_;
    skip_whitespace();
    if (at_end()) return error_here(reason::eof_list);
    // Expecting one element, "[1,2]" fails at the 2 with trailing characters, "[1,]" at the "]"
    // with trailing comma.
    fail_at_next(data_[pos_] == ']' ? reason::trailing_comma : reason::trailing_characters);
    return fault();
  }
  // With first_ still set no element has been read, so any byte but "]" is an unwanted element;
  // otherwise the byte is neither a comma nor the end.
  fail_at_next(first_ ? reason::trailing_characters : reason::expected_list_comma_or_end);
  return fault();
}

Result<std::optional<std::string_view>> Reader::next_key() {
  std::string_view key;
  bool more = false;
  if (!step_key(true, &key, more)) return fault();
  if (!more) return std::optional<std::string_view>{};
  return std::optional<std::string_view>{key};
}

Result<Unit> Reader::skip_value() {
  if (!step_skip()) return fault();
  return Unit{};
}

Result<Unit> Reader::finish() {
  skip_whitespace();
  if (!at_end()) {
    fail_at_next(reason::trailing_characters);
    return fault();
  }
  return Unit{};
}

Error Reader::invalid_type(std::string_view wanted) {
  // A pending key's colon is consumed first, so the wrong value is read from the right place.
  if (!step_before_value()) return fault();
  if (at_end()) return error_here(reason::eof_value);
  std::string found;
  const char c = data_[pos_];
  if (c == 'n') {
    if (!step_literal("null")) return fault();
    found = reason::found_null;
  } else if (c == 't' || c == 'f') {
    if (!step_literal(c == 't' ? "true" : "false")) return fault();
    found = std::string(reason::found_boolean) + (c == 't' ? " `true`" : " `false`");
  } else if (c == '-' || is_digit(c)) {
    Number number;
    if (!step_number(&number)) return fault();
    found = describe_number(number);
  } else if (c == '"') {
    std::string_view text;
    if (!step_string(scratch_, true, &text)) return fault();
    found = std::string(reason::found_string) + " " + string_literal(text);
  } else if (c == '[' || c == '{') {
    // Only the opening bracket is consumed; the rest stays unread, as the reader is spent after
    // this error.
    ++pos_;
    found = c == '[' ? reason::found_sequence : reason::found_map;
  } else {
    fail_at_next(reason::expected_value);
    return fault();
  }
  // For example "invalid type: integer `5`, expected a string", with the position just after the
  // 5.
  return error_here(std::string(reason::invalid_type) + found + std::string(reason::expected) + std::string(wanted));
}

}  // namespace qv::json
