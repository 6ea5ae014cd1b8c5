// The export command: every note the page hands over, written as one Markdown or
// pretty-printed JSON file into the folder "QuorvanelExports" in the home folder it is
// handed, and the result record the page gets back.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.hpp"
#include "export/note.hpp"

namespace qv::exporter {

struct ExportResult {
  std::string path;    // the written file, as text (ill-formed parts as U+FFFD)
  std::uint64_t size;  // its length after the write; 0 when that cannot be read

  bool operator==(const ExportResult&) const = default;
};

// `export_notes` {format, notesJson} into the user's `home` folder. In this order, the
// first failure ending the call:
//   1. notes_from_json(notes_json)       -> "Failed to parse notes: {reader's text}"
//   2. the home folder, none when empty  -> "Cannot find home directory"
//   3. create the export folder          -> "Failed to create export dir: {cause}"
//   4. the local time, once, as the stamp "%Y%m%d_%H%M%S"
//   5. format exactly "json" or "markdown" -> "Unsupported format: {format}"
//   6./7. the document, written whole as a new "quorvanel_export_{stamp}.json" / ".md"
//                                         -> "Failed to write export file: {cause}"
//   8. the file's length (0 when unreadable), 9. the result.
// A cause is "{system message} (os error {code})". The file appears whole or not at
// all and never replaces an earlier export: when the stamp's name is taken (two exports
// of one format in one second), the export takes "quorvanel_export_{stamp}_2.json" and
// so on. A failed write leaves no partial or temporary file behind. Keeps no state.
Result<ExportResult> export_notes(std::string_view format, std::string_view notes_json,
                                  const std::filesystem::path& home);

// The same with the clock given; it is read once, at step 4.
using Clock = std::function<std::chrono::system_clock::time_point()>;
Result<ExportResult> export_notes(std::string_view format, std::string_view notes_json,
                                  const std::filesystem::path& home, const Clock& clock);

// The result as the page receives it: {"path":"...","size":N}, compact, strings escaped
// as JSON requires (a backslash doubled).
std::string export_result_to_json(const ExportResult& result);

// "Failed to write export file: {cause}" for a failed write of either format.
std::string export_write_error(const std::error_code& error);

// The local time as the file-name stamp, e.g. "20240131_235959".
std::string export_stamp(std::chrono::system_clock::time_point time);

// The export file's name: "quorvanel_export_{stamp}{suffix}" for n 1, with "_{n}" after
// the stamp for the next free names.
std::string export_file_name(std::string_view stamp, int n, std::string_view suffix);

// The Markdown document: "# Quorvanel Export\n\n", then per note its title, created
// line, content, the non-empty lists joined by ", " and "---\n\n". Nothing escaped.
std::string markdown_document(const std::vector<Note>& notes);

// The JSON document: the notes as one pretty-printed array (two spaces per level, no
// line feed at the end), each note by note_to_json.
std::string json_document(const std::vector<Note>& notes);

}  // namespace qv::exporter
