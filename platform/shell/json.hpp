// JSON as the shell carries it: call arguments arrive as a document, answers leave as
// JSON text. Text that crosses the bridge never fails a call because of one broken
// character: escaped lone surrogates are read as U+FFFD and invalid UTF-8 is written
// with U+FFFD in its place.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qv::shell {

using Json = nlohmann::json;

// Containers a message may nest, counting its outermost value: far beyond anything the
// page sends, and shallow enough that every copy and dump of the document that follows,
// all of them recursive, stays a small part of any thread's stack.
inline constexpr std::size_t MESSAGE_DEPTH_LIMIT = 512;

// Parses one message from the page. An escaped lone surrogate ("\ud800" not followed
// by a low surrogate, or a low one on its own) becomes U+FFFD instead of an error.
// Fails with "the message is not valid JSON", or with "the message is nested more than
// 512 levels deep" beyond MESSAGE_DEPTH_LIMIT.
Result<Json> parse_message(std::string_view text);

// A call as the page's bridge sends it: {"cmd": name, "args": object}.
struct CallMessage {
  std::string cmd;
  Json args;  // an object; {} when the message has none or null
};

// Reads a bridge message, for every backend alike. Fails with parse_message's text,
// "no command name" or "arguments are not an object".
Result<CallMessage> parse_call_message(std::string_view text);

// Compact JSON text of a value; invalid UTF-8 in strings is written as U+FFFD.
std::string to_json_text(const Json& value);

// A text as a JSON string literal (quotes included), escaped as every JSON text of the
// native side is (base/json/writer.hpp), invalid UTF-8 replaced.
std::string json_string(std::string_view text);

}  // namespace qv::shell
