// Message parsing and answer writing for the bridge.
#include "platform/shell/json.hpp"

#include <variant>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"

namespace qv::shell {
namespace {

using json::Kind;

constexpr std::string_view NOT_JSON = "the message is not valid JSON";
const std::string TOO_DEEP = "the message is nested more than " + std::to_string(MESSAGE_DEPTH_LIMIT) + " levels deep";
constexpr std::size_t LARGE_STRING = std::size_t(1) << 20;

// One scalar at the reader's position into `target`, strings through `buffer`. "-0" is the integer 0, as an
// integer literal binds to SQLite as INTEGER; the reader alone would make it -0.0.
bool read_scalar(json::Reader& reader, std::string_view text, Kind kind, Json& target, std::string& buffer) {
  switch (kind) {
    case Kind::null:
      target = nullptr;
      return reader.read_null().ok();
    case Kind::boolean: {
      auto value = reader.read_bool();
      if (value) target = *value;
      return value.ok();
    }
    case Kind::number: {
      const std::size_t start = reader.offset();
      auto value = reader.read_number();
      if (!value) return false;
      if (text.substr(start, reader.offset() - start) == "-0") {
        target = std::int64_t{0};
      } else {
        std::visit([&](auto number) { target = number; }, *value);
      }
      return true;
    }
    default: {
      // Read into a buffer as large as the rest of the text, so that a string of many
      // megabytes is written once instead of copied at every doubling of its buffer. A
      // large string takes the buffer with it; a small one is copied out of it.
      if (buffer.capacity() < text.size() - reader.offset()) buffer.reserve(text.size() - reader.offset());
      if (!reader.read_string(buffer)) return false;
      if (buffer.size() >= LARGE_STRING) {
        target = std::move(buffer);
        buffer = std::string();
      } else {
        target = buffer;
      }
      return true;
    }
  }
}

}  // namespace

// Built with the streaming reader, whose string scan passes plain text eight bytes at a
// time: a message can carry tens of megabytes (an export of every note). Iterative, and
// it stops at the depth limit, so the document it builds is one the recursive copies and
// dumps after it can take.
Result<Json> parse_message(std::string_view text) {
  json::ReaderOptions options;
  // JSON.stringify writes a lone surrogate as an escape when a string was cut inside a
  // pair; that must not cost the whole call.
  options.lone_surrogates = json::BrokenText::replace;
  json::Reader reader(text, options);
  Json root;
  std::vector<Json*> open;  // the containers being filled, innermost last
  Json* target = &root;
  std::string buffer;
  while (target) {
    auto kind = reader.peek();
    if (!kind) return fail(std::string(NOT_JSON));
    if (*kind == Kind::array || *kind == Kind::object) {
      if (open.size() == MESSAGE_DEPTH_LIMIT) return fail(TOO_DEEP);
      bool object = *kind == Kind::object;
      if (!(object ? reader.begin_object() : reader.begin_array())) return fail(std::string(NOT_JSON));
      *target = object ? Json::object() : Json::array();
      open.push_back(target);
    } else if (!read_scalar(reader, text, *kind, *target, buffer)) {
      return fail(std::string(NOT_JSON));
    }
    // The next slot to fill: in the innermost container that goes on, or none at the end.
    target = nullptr;
    while (!target && !open.empty()) {
      Json& container = *open.back();
      if (container.is_array()) {
        auto more = reader.next_element();
        if (!more) return fail(std::string(NOT_JSON));
        if (*more) {
          container.push_back(nullptr);
          target = &container.back();
        }
      } else {
        auto key = reader.next_key();
        if (!key) return fail(std::string(NOT_JSON));
        if (*key) target = &container[std::string(**key)];
      }
      if (!target) open.pop_back();
    }
  }
  if (!reader.finish()) return fail(std::string(NOT_JSON));
  return root;
}

Result<CallMessage> parse_call_message(std::string_view text) {
  auto parsed = parse_message(text);
  if (!parsed) return fail(parsed.error());
  Json& body = parsed.value();
  auto cmd = body.is_object() ? body.find("cmd") : body.end();
  if (!body.is_object() || cmd == body.end() || !cmd->is_string()) return fail("no command name");
  CallMessage message{std::move(cmd->get_ref<std::string&>()), Json::object()};
  if (auto args = body.find("args"); args != body.end() && !args->is_null()) {
    if (!args->is_object()) return fail("arguments are not an object");
    message.args = std::move(*args);
  }
  return message;
}

std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_string(std::string_view text) { return json::string_literal(text); }

}  // namespace qv::shell
