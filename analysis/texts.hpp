// The analysis module's own texts, byte for byte: the failure codes the page shows, the
// request paths, the analysis prompt, the reply's fence markers and the offline summary.
// Kept in one place so a reviewer can check every one of them at a glance.
#pragma once

#include <string_view>

namespace qv::analysis {

// The generate operation's whole failure vocabulary.
inline constexpr std::string_view OLLAMA_OFFLINE = "OLLAMA_OFFLINE";
inline constexpr std::string_view OLLAMA_BAD_RESPONSE = "OLLAMA_BAD_RESPONSE";
inline constexpr std::string_view OLLAMA_EMPTY = "OLLAMA_EMPTY";

// Appended to the endpoint exactly as the user typed it: no slash added or removed.
inline constexpr std::string_view GENERATE_PATH = "/api/generate";
inline constexpr std::string_view TAGS_PATH = "/api/tags";

// The generate body's fixed options, and the one key read from its reply.
inline constexpr std::string_view GENERATE_OPTIONS = R"({"max_tokens":300,"temperature":0.3})";
inline constexpr std::string_view REPLY_FIELD = "response";

// The prompt is ANALYSIS_PROMPT, PROMPT_TEXT_LEAD, the user's text, PROMPT_TAIL.
inline constexpr std::string_view ANALYSIS_PROMPT =
    "Analyze this text. Return ONLY valid JSON with keys: summary (1 sentence), "
    "tags (3-5 comma-separated), entities (key terms comma-separated), "
    "connections (2-3 related topics comma-separated).";
inline constexpr std::string_view PROMPT_TEXT_LEAD = "\n\nText: ";
inline constexpr std::string_view PROMPT_TAIL = "\n\nJSON:";

// Code-fence markers that models put around a JSON reply.
inline constexpr std::string_view JSON_FENCE = "```json";
inline constexpr std::string_view PLAIN_FENCE = "```";

// The analysis record's field names, in field order: its JSON keys, and the anchors of
// the line-based reading.
inline constexpr std::string_view SUMMARY_FIELD = "summary";
inline constexpr std::string_view TAGS_FIELD = "tags";
inline constexpr std::string_view ENTITIES_FIELD = "entities";
inline constexpr std::string_view CONNECTIONS_FIELD = "connections";

// The offline summary is the word count followed by this.
inline constexpr std::string_view WORDS_CAPTURED = " words captured";

}  // namespace qv::analysis
