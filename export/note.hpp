// The note record as JSON: reading the export command's `notesJson` (an array of notes,
// each an object of named members or an array of its values in field order) and
// writing one note as a JSON object with all eleven members.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"

namespace qv::exporter {

// One note, fields in their order. Texts stay exactly as read (not trimmed, not
// checked); lists keep their order, duplicates and empty elements.
struct Note {
  std::string id;
  std::string title;
  std::string content;
  std::vector<std::string> tags;
  std::vector<std::string> entities;
  std::vector<std::string> connections;
  std::string summary;
  std::string source;
  std::string image;  // optional when read: empty when absent, never null
  std::string created_at;
  std::string updated_at;

  bool operator==(const Note&) const = default;
};

// Reads the whole text as a JSON array of notes, in array order ("[]" gives none);
// only white space may stand around it. On the first error nothing is kept and the
// result is that error's text: the reason and " at line {} column {}". An escaped
// lone surrogate or ill-formed UTF-8 inside a string reads as U+FFFD, as everywhere
// text arrives from the page.
Result<std::vector<Note>> notes_from_json(std::string_view text);

// Reads one note at the reader's position. An object: members in any order, keys
// matched byte for byte after escapes; a member that names no field is skipped
// whole; a field given twice fails with "duplicate field `{}`" at the end of the
// second key; at the closing brace the first absent required field (in field order)
// fails with "missing field `{}`". An array: the eleven values in field order, fewer
// fail with "invalid length {}, expected struct Note with 11 elements" (the index of
// the first required field without a value), more with "trailing characters". Texts
// take only JSON strings, lists only arrays of strings; anything else fails with
// "invalid type: {}, expected {}". A value that is neither object nor array fails
// with "invalid type: {}, expected struct Note".
Result<Note> note_from_json(json::Reader& reader);

// Writes the note as one JSON object, every member always present, in field order.
// The writer's layout decides the white space; writing into memory cannot fail.
void note_to_json(const Note& note, json::Writer& writer);

}  // namespace qv::exporter
