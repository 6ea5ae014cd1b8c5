// export_notes and its two documents. The whole document is built in memory, then
// written as one new file.
#include "export/export.hpp"

#include <ctime>

#include "base/json/utf8.hpp"
#include "base/json/writer.hpp"
#include "base/posix.hpp"
#include "export/files.hpp"
#include "export/texts.hpp"

namespace qv::exporter {

namespace {

// Writes nothing for an empty list, so a note without tags gets no Tags line at all. Otherwise it
// writes the label, the elements joined by the separator and a blank line: tags {"a", "b"} give
// "**Tags:** a, b\n\n".
void append_list_line(std::string& out, std::string_view label, const std::vector<std::string>& list) {
  if (list.empty()) return;
  out.append(label);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) out.append(text::md_list_separator);
    out.append(list[i]);
  }
  out.append(text::md_paragraph_end);
}

// Byte length of every text of the note plus two per list element, as for the quotes around each
// string. json_document uses it only to size its reservation, so it need not be exact.
std::size_t text_size(const Note& note) {
  std::size_t size = note.id.size() + note.title.size() + note.content.size() + note.summary.size() +
                     note.source.size() + note.image.size() + note.created_at.size() + note.updated_at.size();
  for (const auto* list : {&note.tags, &note.entities, &note.connections}) {
    for (const std::string& element : *list) size += element.size() + 2;
  }
  return size;
}

}  // namespace

std::string export_stamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  // localtime_r fills this caller-owned struct, so concurrent exports do not share the static
  // result that localtime would return.
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char buffer[32];
  // strftime returns the characters written without the terminator, 15 for the stamp pattern,
  // which fits the 32-byte buffer; a result of 0 gives an empty stamp.
  const std::size_t n = std::strftime(buffer, sizeof buffer, text::stamp_pattern, &local);
  return std::string(buffer, n);
}

// With stamp "20240131_235959" and suffix ".md", n 1 gives "quorvanel_export_20240131_235959.md"
// and n 2 gives "quorvanel_export_20240131_235959_2.md"; any n up to 1 adds no number.
std::string export_file_name(std::string_view stamp, int n, std::string_view suffix) {
  std::string name = std::string(text::file_prefix) + std::string(stamp);
  if (n > 1) name += std::string(text::number_separator) + std::to_string(n);
  return name + std::string(suffix);
}

std::string markdown_document(const std::vector<Note>& notes) {
  std::size_t estimate = text::md_heading.size();
  // A rough size: the heading, each note's three main texts and 96 bytes for the fixed pieces.
  // Long lists only make the string grow past the reservation.
  for (const Note& note : notes) estimate += note.title.size() + note.content.size() + note.created_at.size() + 96;
  std::string out;
  out.reserve(estimate);
  out.append(text::md_heading);
  for (const Note& note : notes) {
    out.append(text::md_title).append(note.title).push_back('\n');
    out.append(text::md_created_open).append(note.created_at).append(text::md_created_close);
    out.append(note.content).append(text::md_paragraph_end);
    append_list_line(out, text::md_tags, note.tags);
    append_list_line(out, text::md_entities, note.entities);
    append_list_line(out, text::md_connections, note.connections);
    out.append(text::md_note_end);
  }
  return out;
}

std::string json_document(const std::vector<Note>& notes) {
  std::size_t estimate = 2;
  // Two bytes for the brackets, then per note its text size, an eighth of it again and 256 bytes
  // of headroom; the sum only sets the reservation.
  for (const Note& note : notes) estimate += text_size(note) + text_size(note) / 8 + 256;
  json::Writer writer(json::Layout::pretty);
  writer.reserve(estimate);
  writer.begin_array();
  for (const Note& note : notes) note_to_json(note, writer);
  writer.end_array();
  return writer.take();
}

std::string export_result_to_json(const ExportResult& result) {
  json::Writer writer(json::Layout::compact);
  writer.begin_object();
  writer.key(text::result_path);
  writer.string(result.path);
  writer.key(text::result_size);
  writer.number(result.size);
  writer.end_object();
  return writer.take();
}

std::string export_write_error(const std::error_code& error) {
  return std::string(text::write_failed) + posix::os_error_text(error);
}

Result<ExportResult> export_notes(std::string_view format, std::string_view notes_json,
                                  const std::filesystem::path& home) {
  return export_notes(format, notes_json, home, [] { return std::chrono::system_clock::now(); });
}

Result<ExportResult> export_notes(std::string_view format, std::string_view notes_json,
                                  const std::filesystem::path& home, const Clock& clock) {
  auto notes = notes_from_json(notes_json);
  if (!notes) return fail(std::string(text::parse_failed) + notes.error());

  // Checked only after the notes parse, so malformed notes are reported before a missing home
  // folder.
  if (home.empty()) return fail(std::string(text::no_home));

  // The folder is created before the format is checked, so an unsupported format still leaves the
  // export folder in place.
  const std::filesystem::path folder = home / text::export_folder;
  if (const std::error_code error = create_folders(folder)) {
    return fail(std::string(text::create_dir_failed) + posix::os_error_text(error));
  }

  // Read once, before the document is built, so every candidate name shares this stamp.
  const std::string stamp = export_stamp(clock());

  std::string document;
  std::string_view suffix;
  if (format == text::format_json) {
    // The writer appends to memory and cannot fail, so "Failed to serialize" never arises.
    document = json_document(*notes);
    suffix = text::json_suffix;
  } else if (format == text::format_markdown) {
    document = markdown_document(*notes);
    suffix = text::markdown_suffix;
  } else {
    return fail(std::string(text::unsupported_format) + std::string(format));
  }
  // The notes are no longer needed; free them before the write.
  notes->clear();
  // clear alone keeps the capacity; shrink_to_fit asks the vector to return it.
  notes->shrink_to_fit();

  // Gives the candidate path for number n, capturing folder, stamp and suffix by reference.
  // create_new_file gets it with the limit names_per_stamp and fills `file` with the path it
  // created.
  const auto name_for = [&](int n) { return folder / export_file_name(stamp, n, suffix); };
  std::filesystem::path file;
  if (const std::error_code error = posix::create_new_file(name_for, text::names_per_stamp, document, file))
    return fail(export_write_error(error));

  // A failed length read after a successful write gives size 0 instead of failing the export.
  const std::uint64_t size = file_length(file).value_or(0);
  return ExportResult{json::utf8_lossy(file.string()), size};
}

}  // namespace qv::exporter
