// Sending the development host's answers through libmicrohttpd.
#include "platform/devhost/http_answer.hpp"

#include <algorithm>
#include <cstring>

#include "platform/shell/json.hpp"

namespace qv::devhost {
namespace {

// The pieces a streamed answer is handed to the connection in.
constexpr std::size_t STREAM_BLOCK = std::size_t(16) << 10;

constexpr std::string_view VALUE_OPENING = "{\"ok\":true,\"value\":";

std::string error_member(std::string_view text) { return "\"error\":" + shell::json_string(text) + "}"; }

// A streamed answer being sent: its parts, then the value's remaining text piece by
// piece as the connection takes it, each piece written into the last part's buffer once
// that is sent (no buffer of the connection's own thread: its memory would stay with
// that thread's heap after the answer). A value that fails part way has sent part of an
// {"ok":true,...} answer already; it ends as {"ok":true,"value":V,"ok":false,"error":
// "TEXT"}, which a JSON reader takes as the failure with its text (the last of a
// repeated name holds), so the page still gets the call's own error.
struct Streamed {
  Answer answer;
  std::size_t part = 0;  // the part being sent
  std::size_t sent = 0;  // bytes of it sent
  bool ended = false;

  static ssize_t read(void* self, std::uint64_t, char* buffer, std::size_t max) {
    auto& s = *static_cast<Streamed*>(self);
    std::vector<std::string>& parts = s.answer.parts;
    while (s.sent == parts[s.part].size()) {
      s.sent = 0;
      if (s.part + 1 < parts.size()) {
        ++s.part;
        continue;
      }
      if (s.ended) return MHD_CONTENT_READER_END_OF_STREAM;
      std::string& pending = parts[s.part];
      pending.clear();
      Result<bool> more = s.answer.rest->next(pending);
      if (!more) pending += ",\"ok\":false," + error_member(more.error());
      if (!more || !*more) {
        if (more) pending.push_back('}');
        s.answer.rest.reset();
        s.ended = true;
      }
    }
    const std::string& part = parts[s.part];
    std::size_t n = std::min(max, part.size() - s.sent);
    std::memcpy(buffer, part.data() + s.sent, n);
    s.sent += n;
    return ssize_t(n);
  }
};

MHD_Response* streamed_response(Answer answer) {
  auto* streamed = new Streamed{std::move(answer)};
  MHD_Response* response = MHD_create_response_from_callback(
      MHD_SIZE_UNKNOWN, STREAM_BLOCK, &Streamed::read, streamed, [](void* data) { delete static_cast<Streamed*>(data); });
  if (!response) delete streamed;
  return response;
}

MHD_Response* whole_response(Answer answer) {
  auto* owned = new Answer(std::move(answer));
  std::vector<MHD_IoVec> pieces;
  for (const std::string& part : owned->parts) pieces.push_back({part.data(), part.size()});
  MHD_Response* response = MHD_create_response_from_iovec(
      pieces.data(), unsigned(pieces.size()), [](void* data) { delete static_cast<Answer*>(data); }, owned);
  if (!response) delete owned;
  return response;
}

}  // namespace

Answer text_answer(unsigned status, std::string_view text) {
  Answer answer;
  answer.status = status;
  answer.add_header(MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  answer.parts.push_back(std::string(text) + "\n");
  return answer;
}

Answer closing_answer(unsigned status, std::string_view text) {
  Answer answer = text_answer(status, text);
  answer.add_header(MHD_HTTP_HEADER_CONNECTION, "close");
  return answer;
}

Answer body_answer(std::string body, std::string content_type) {
  Answer answer;
  answer.add_header(MHD_HTTP_HEADER_CONTENT_TYPE, std::move(content_type));
  answer.parts.push_back(std::move(body));
  return answer;
}

Answer bridge_answer(shell::Answer result) {
  Answer answer;
  answer.add_header(MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  if (!result.ok) {
    answer.parts = {"{\"ok\":false," + error_member(result.payload)};
  } else if (result.rest) {
    answer.parts = {std::string(VALUE_OPENING), std::move(result.payload)};
    answer.rest = std::move(result.rest);
  } else {
    answer.parts = {std::string(VALUE_OPENING), std::move(result.payload), "}"};
  }
  return answer;
}

MHD_Result send(MHD_Connection* connection, Answer answer) {
  const unsigned status = answer.status;
  const auto headers = std::move(answer.headers);
  MHD_Response* response = answer.rest ? streamed_response(std::move(answer)) : whole_response(std::move(answer));
  if (!response) return MHD_NO;
  for (const auto& [name, value] : headers) MHD_add_response_header(response, name, value.c_str());
  MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}


}  // namespace qv::devhost
