// The model-server client: the generate operation (one prompt in, the model's text
// out) and the reachability test, over the Ollama HTTP interface. Every call makes its
// own HTTP client and drops it at the end; calls share nothing and may overlap.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qv::analysis {

// Total time-outs: connecting, sending, waiting for the head and reading the body.
inline constexpr std::chrono::milliseconds GENERATE_TIMEOUT{60'000};
inline constexpr std::chrono::milliseconds REACHABILITY_TIMEOUT{5'000};

// The most of a reply body that is read. A real reply (a few hundred tokens) is far
// smaller; a larger one is a bad response, and reading stops there, so memory stays
// bounded however much a server sends or announces.
inline constexpr std::size_t MAX_REPLY_BYTES = std::size_t(4) << 20;

// The generate body: {"model":…,"options":{"max_tokens":300,"temperature":0.3},
// "prompt":…,"stream":false}, compact, keys in byte order.
std::string generate_request_body(std::string_view prompt, std::string_view model);

// POSTs the generate body to `endpoint` + "/api/generate" and returns the reply's
// top-level "response" string, unchanged (possibly empty), whatever the status.
// Fails with "OLLAMA_OFFLINE" when no final response head arrived (refused, no such
// host, unusable address, time-out before the head), "OLLAMA_BAD_RESPONSE" when the body
// could not be read to its end or is not JSON, "OLLAMA_EMPTY" when the JSON holds no
// string "response", or the HTTP client's creation error text. A body of more than
// MAX_REPLY_BYTES is one that could not be read.
Result<std::string> generate(std::string_view prompt, std::string_view endpoint,
                             std::string_view model, std::chrono::milliseconds timeout);

// The raw query command: `generate` with its 60 s time-out.
Result<std::string> query_ollama(std::string_view prompt, std::string_view endpoint,
                                 std::string_view model);

// GETs `endpoint` + "/api/tags" and answers whether a 2xx head arrived within `timeout`.
// The body is never read. Fails only with the HTTP client's creation error text.
Result<bool> check_reachable(std::string_view endpoint, std::chrono::milliseconds timeout);

// The reachability test command: `check_reachable` with its 5 s time-out.
Result<bool> check_ollama(std::string_view endpoint);

}  // namespace qv::analysis
