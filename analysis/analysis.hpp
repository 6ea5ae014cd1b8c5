// The analysis command and the analysis record: `process_with_ai` asks the model server
// for a summary, tags, entities and related topics of a text and always gives the user
// something back, falling back to a line-by-line reading of an unusable reply and to an
// offline keyword count when the server cannot be reached.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qv::analysis {

// The analysis result. Lists keep order and duplicates as they come.
struct AiResponse {
  std::string summary;
  std::vector<std::string> tags;
  std::vector<std::string> entities;
  std::vector<std::string> connections;

  bool operator==(const AiResponse&) const = default;
};

// The command's result form: one compact JSON object with the keys "summary", "tags",
// "entities", "connections" in that order; empty lists as [].
std::string ai_response_to_json(const AiResponse& response);

// Reads the cleaned model reply as the record: either an object with exactly the four
// keys (any order, exact bytes; other keys skipped; a key twice, a key missing or a
// value of the wrong type rejects), or an array of exactly four values in field order.
// Only JSON white space may stand around the value; nesting is limited to 128 levels.
// The error text of a rejection is for diagnosis only: callers fall back instead.
Result<AiResponse> ai_response_from_json(std::string_view text);

// The reply without surrounding white space and code-fence markers: trim; drop leading
// "```json" markers, then leading "```" markers, then trailing "```" markers; trim again.
// A view into `reply`.
std::string_view clean_model_reply(std::string_view reply);

// The prompt sent for `text`: the fixed instruction, two line feeds, "Text: ", the text
// as given, two line feeds, "JSON:".
std::string build_analysis_prompt(std::string_view text);

// The analysis command. Returns the record read from the model's reply, the line-based
// record when the reply does not read as one, or the offline record when the server
// cannot be reached ("OLLAMA_OFFLINE" never comes out). Fails with "OLLAMA_BAD_RESPONSE",
// "OLLAMA_EMPTY", or the HTTP client's creation error text.
Result<AiResponse> process_with_ai(std::string_view text, std::string_view endpoint,
                                   std::string_view model);

// `process_with_ai` with the generate request's total time-out as a parameter.
Result<AiResponse> process_with_ai_within(std::string_view text, std::string_view endpoint,
                                          std::string_view model,
                                          std::chrono::milliseconds timeout);

}  // namespace qv::analysis
