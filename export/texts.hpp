// The note export's own texts: error phrases, file and folder names, the Markdown
// document's pieces and the note record's names, so they can be checked at a glance.
#pragma once

#include <string_view>

namespace qv::exporter::text {

// Errors of export_notes, in the order of its checks.
inline constexpr std::string_view parse_failed = "Failed to parse notes: ";
inline constexpr std::string_view no_home = "Cannot find home directory";
inline constexpr std::string_view create_dir_failed = "Failed to create export dir: ";
inline constexpr std::string_view unsupported_format = "Unsupported format: ";
inline constexpr std::string_view write_failed = "Failed to write export file: ";

// The two formats, compared byte for byte.
inline constexpr std::string_view format_json = "json";
inline constexpr std::string_view format_markdown = "markdown";

// The export folder inside the home folder, and the file names around the stamp.
inline constexpr std::string_view export_folder = "QuorvanelExports";
inline constexpr std::string_view file_prefix = "quorvanel_export_";
inline constexpr std::string_view json_suffix = ".json";
inline constexpr std::string_view markdown_suffix = ".md";
// A later export in the same second: "quorvanel_export_{stamp}_2.md", "_3"...; past
// this many names in one second the export fails as the name being taken.
inline constexpr std::string_view number_separator = "_";
inline constexpr int names_per_stamp = 1000;
// Local time of the call to the second: 15 characters, e.g. 20240131_235959.
inline constexpr const char* stamp_pattern = "%Y%m%d_%H%M%S";

// The Markdown document.
inline constexpr std::string_view md_heading = "# Quorvanel Export\n\n";
inline constexpr std::string_view md_title = "## ";
inline constexpr std::string_view md_created_open = "*Created: ";
inline constexpr std::string_view md_created_close = "*\n\n";
inline constexpr std::string_view md_tags = "**Tags:** ";
inline constexpr std::string_view md_entities = "**Entities:** ";
inline constexpr std::string_view md_connections = "**Connections:** ";
inline constexpr std::string_view md_list_separator = ", ";
inline constexpr std::string_view md_paragraph_end = "\n\n";
inline constexpr std::string_view md_note_end = "---\n\n";

// The result record's keys.
inline constexpr std::string_view result_path = "path";
inline constexpr std::string_view result_size = "size";

// The note record: what a note is called in "invalid type" and "invalid length"
// texts, and its members in field order.
inline constexpr std::string_view note_struct = "struct Note";
inline constexpr std::string_view note_struct_length = "struct Note with 11 elements";
inline constexpr std::string_view note_fields[] = {
    "id",     "title",  "content", "tags",       "entities",  "connections",
    "summary", "source", "image",   "created_at", "updated_at",
};

}  // namespace qv::exporter::text
