// The analysis command, its prompt, the cleaning of the model's reply and the two JSON
// forms of the analysis record.
#include "analysis/analysis.hpp"

#include <algorithm>
#include <array>

#include "analysis/client.hpp"
#include "analysis/fallbacks.hpp"
#include "analysis/texts.hpp"
#include "analysis/unicode_text.hpp"
#include "base/json/reader.hpp"
#include "base/json/reasons.hpp"
#include "base/json/writer.hpp"

namespace qv::analysis {

namespace {

// Deep enough for any honest reply; bounds the work an adversarial one can cause.
constexpr std::size_t REPLY_NESTING_LIMIT = 128;

// The record's name in the reader's type errors (never shown to the user).
constexpr std::string_view RECORD_NAME = "struct AiResponse";
// The expected-size phrase passed to the reader's length error when the array form ends before all
// four fields.
constexpr std::string_view RECORD_LENGTH = "struct AiResponse with 4 elements";

// The record's fields in field order, as the reply names them.
constexpr std::array<std::string_view, 4> FIELD_NAMES = {SUMMARY_FIELD, TAGS_FIELD, ENTITIES_FIELD,
                                                         CONNECTIONS_FIELD};

// Appends each string of a JSON array to `items` in order. The first reader error or non-string
// element stops the read; the caller then drops the half-filled record.
Result<Unit> read_string_list(json::Reader& reader, std::vector<std::string>& items) {
  if (auto begun = reader.begin_array(); !begun) return begun;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(more.error());
    // A false `*more` means the array has ended.
    if (!*more) return Unit{};
    std::string item;
    if (auto read = reader.read_string(item); !read) return read;
    items.push_back(std::move(item));
  }
}

// Field `index` of the record (0 summary, 1 tags, 2 entities, 3 connections).
Result<Unit> read_field(json::Reader& reader, std::size_t index, AiResponse& record) {
  // Callers pass only indices 0 to 3, so `default` stands for connections.
  switch (index) {
    case 0: return reader.read_string(record.summary);
    case 1: return read_string_list(reader, record.tags);
    case 2: return read_string_list(reader, record.entities);
    default: return read_string_list(reader, record.connections);
  }
}

Result<Unit> read_object_form(json::Reader& reader, AiResponse& record) {
  if (auto begun = reader.begin_object(); !begun) return begun;
  // One flag per field, in field order: it catches a key given twice while reading and a missing
  // key after the object closes.
  std::array<bool, FIELD_NAMES.size()> seen{};
  for (;;) {
    auto key = reader.next_key();
    if (!key) return fail(key.error());
    if (!*key) break;
    // Keys are compared byte for byte. An unknown key has its value skipped without being built.
    const auto named = std::find(FIELD_NAMES.begin(), FIELD_NAMES.end(), **key);
    if (named == FIELD_NAMES.end()) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    const auto index = static_cast<std::size_t>(named - FIELD_NAMES.begin());
    // For example, {"tags":[],"tags":[]} is rejected at the second "tags", before its value is
    // read.
    if (seen[index]) return reader.error_here(json::reason::duplicate_field(*named));
    seen[index] = true;
    if (auto read = read_field(reader, index, record); !read) return read;
  }
  // This runs only after the closing brace, and the first missing field in field order is
  // reported: an object with only "summary" fails on "tags".
  for (std::size_t i = 0; i < FIELD_NAMES.size(); ++i) {
    if (!seen[i]) return reader.error_here(json::reason::missing_field(FIELD_NAMES[i]));
  }
  return Unit{};
}

Result<Unit> read_array_form(json::Reader& reader, AiResponse& record) {
  if (auto begun = reader.begin_array(); !begun) return begun;
  // Exactly four elements are read, in field order. ["s",[]] fails with invalid_length(2, …) when
  // the array ends early.
  for (std::size_t i = 0; i < FIELD_NAMES.size(); ++i) {
    auto more = reader.next_element();
    if (!more) return fail(more.error());
    if (!*more) return reader.error_here(json::reason::invalid_length(i, RECORD_LENGTH));
    if (auto read = read_field(reader, i, record); !read) return read;
  }
  // A fifth element makes this fail.
  return reader.end_array();
}

void write_list(json::Writer& writer, std::string_view key, const std::vector<std::string>& items) {
  writer.key(key);
  writer.begin_array();
  for (const std::string& item : items) writer.string(item);
  writer.end_array();
}

}  // namespace

std::string ai_response_to_json(const AiResponse& response) {
  json::Writer writer;
  writer.begin_object();
  writer.key(SUMMARY_FIELD);
  writer.string(response.summary);
  write_list(writer, TAGS_FIELD, response.tags);
  write_list(writer, ENTITIES_FIELD, response.entities);
  write_list(writer, CONNECTIONS_FIELD, response.connections);
  writer.end_object();
  return writer.take();
}

Result<AiResponse> ai_response_from_json(std::string_view text) {
  // The depth limit applies to the whole reply, including values that are only skipped.
  json::Reader reader(text, json::ReaderOptions{.max_depth = REPLY_NESTING_LIMIT});
  // Peeking chooses the object or array form without consuming anything.
  const auto kind = reader.peek();
  if (!kind) return fail(kind.error());
  AiResponse record;
  Result<Unit> read = Unit{};
  if (*kind == json::Kind::object) {
    read = read_object_form(reader, record);
  } else if (*kind == json::Kind::array) {
    read = read_array_form(reader, record);
  } else {
    read = reader.invalid_type(RECORD_NAME);
  }
  if (!read) return fail(read.error());
  // After the value, only white space may follow: "{…} extra" is rejected here.
  if (auto finished = reader.finish(); !finished) return fail(finished.error());
  return record;
}

std::string_view clean_model_reply(std::string_view reply) {
  // Trimming first lets fences behind leading white space be found. "  ```json\n{…}\n```\n"
  // becomes "{…}".
  auto text = trim_white_space(reply);
  while (text.starts_with(JSON_FENCE)) text.remove_prefix(JSON_FENCE.size());
  while (text.starts_with(PLAIN_FENCE)) text.remove_prefix(PLAIN_FENCE.size());
  while (text.ends_with(PLAIN_FENCE)) text.remove_suffix(PLAIN_FENCE.size());
  return trim_white_space(text);
}

std::string build_analysis_prompt(std::string_view text) {
  std::string prompt;
  prompt.reserve(ANALYSIS_PROMPT.size() + PROMPT_TEXT_LEAD.size() + text.size() + PROMPT_TAIL.size());
  prompt.append(ANALYSIS_PROMPT).append(PROMPT_TEXT_LEAD).append(text).append(PROMPT_TAIL);
  return prompt;
}

Result<AiResponse> process_with_ai_within(std::string_view text, std::string_view endpoint,
                                          std::string_view model,
                                          std::chrono::milliseconds timeout) {
  // The prompt embeds the user's text unchanged.
  auto reply = generate(build_analysis_prompt(text), endpoint, model, timeout);
  if (!reply) {
    // Only an unreachable server falls back; every other failure reaches the user.
    if (reply.error() == OLLAMA_OFFLINE) return offline_analysis(text);
    return fail(reply.error());
  }
  const auto cleaned = clean_model_reply(*reply);
  // `ai_response_from_json` needs the fences removed, or the leading backticks fail the peek.
  auto record = ai_response_from_json(cleaned);
  if (record) return std::move(record).value();
  // The line-based reading never fails, so once `generate` has succeeded the command always
  // returns a record.
  return parse_reply_fallback(cleaned);
}

Result<AiResponse> process_with_ai(std::string_view text, std::string_view endpoint,
                                   std::string_view model) {
  // The 60 s total time-out covers connecting, sending and reading the reply.
  return process_with_ai_within(text, endpoint, model, GENERATE_TIMEOUT);
}

}  // namespace qv::analysis
