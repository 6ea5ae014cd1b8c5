// The development host's HTTP answers: a status, headers and a body in parts that the
// response owns until it is sent, the bridge's {"ok": ...} form, and sending one on a
// connection, whole or, for a streamed value, as its text is written.
#pragma once

#include <microhttpd.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shell/call.hpp"

namespace qv::devhost {

// One answer: status, headers and a body that the response owns until it is sent. The
// parts go out as they are, without being joined into one text first: an answer of tens
// of megabytes is sent from where the service wrote it. A streamed value's remaining text
// follows the parts as it is written, in chunks.
struct Answer {
  unsigned status = 200;
  std::vector<std::pair<const char*, std::string>> headers;
  std::vector<std::string> parts;
  std::shared_ptr<shell::ValueStream> rest;

  void add_header(const char* name, std::string value) { headers.emplace_back(name, std::move(value)); }
};

// A plain-text answer.
Answer text_answer(unsigned status, std::string_view text);

// A refusal after which the connection closes, so whatever the client still sends is
// not read as a request.
Answer closing_answer(unsigned status, std::string_view text);

// `body` as it is, with its content type.
Answer body_answer(std::string body, std::string content_type);

// {"ok":true,"value":V} or {"ok":false,"error":"TEXT"}, V as the service wrote it.
Answer bridge_answer(shell::Answer result);

// Queues the answer on the connection; MHD_NO when no response could be made.
MHD_Result send(MHD_Connection* connection, Answer answer);

}  // namespace qv::devhost
