// Note record reading and writing on top of the streaming reader: values go straight
// into the record's strings; members that name no field are skipped without being
// built.
#include "export/note.hpp"

#include <cstdint>

#include "base/json/reasons.hpp"
#include "export/texts.hpp"

namespace qv::exporter {

namespace {

// Matches the eleven entries of text::note_fields. Index 8, image, is the only field that may be
// absent from an object.
constexpr int field_count = 11;
constexpr int image_field = 8;

// Indices 3 to 5 are tags, entities and connections in the field order; every other index is a
// text.
bool is_list_field(int field) { return field >= 3 && field <= 5; }

// Linear byte-wise search of the field names; -1 marks a key the note does not know.
int field_index(std::string_view key) {
  for (int i = 0; i < field_count; ++i) {
    if (key == text::note_fields[i]) return i;
  }
  return -1;
}

// The default branch stands for index 10, updated_at, so callers pass only text indices;
// read_field routes list indices away first.
std::string& text_field(Note& note, int field) {
  switch (field) {
    case 0: return note.id;
    case 1: return note.title;
    case 2: return note.content;
    case 6: return note.summary;
    case 7: return note.source;
    case 8: return note.image;
    case 9: return note.created_at;
    default: return note.updated_at;
  }
}

std::vector<std::string>& list_field(Note& note, int field) {
  switch (field) {
    case 3: return note.tags;
    case 4: return note.entities;
    default: return note.connections;
  }
}

// Each element is appended as an empty string and read in place, so the text goes straight into
// the list. On an error the whole read fails and the partial list is dropped with the note.
Result<Unit> read_list(json::Reader& reader, std::vector<std::string>& list) {
  if (auto begin = reader.begin_array(); !begin) return begin;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(more.error());
    if (!*more) return Unit{};
    list.emplace_back();
    if (auto element = reader.read_string(list.back()); !element) return element;
  }
}

Result<Unit> read_field(json::Reader& reader, Note& note, int field) {
  if (is_list_field(field)) return read_list(reader, list_field(note, field));
  return reader.read_string(text_field(note, field));
}

Result<Note> read_object_form(json::Reader& reader) {
  if (auto begin = reader.begin_object(); !begin) return fail(begin.error());
  Note note;
  // One bit per field index: key "title" is index 1 and sets bit 2; eleven fields fit in the 32
  // bits.
  std::uint32_t seen = 0;
  for (;;) {
    auto key = reader.next_key();
    if (!key) return fail(key.error());
    if (!*key) break;
    const int field = field_index(**key);
    if (field < 0) {
      if (auto skipped = reader.skip_value(); !skipped) return fail(skipped.error());
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << field;
    if (seen & bit) return reader.error_here(json::reason::duplicate_field(text::note_fields[field]));
    seen |= bit;
    if (auto value = read_field(reader, note, field); !value) return fail(value.error());
  }
  // Runs after the closing brace, in field order, skipping image: an object with only id fails
  // with "missing field `title`".
  for (int field = 0; field < field_count; ++field) {
    if (field != image_field && !(seen & (std::uint32_t{1} << field))) {
      return reader.error_here(json::reason::missing_field(text::note_fields[field]));
    }
  }
  return note;
}

Result<Note> read_array_form(json::Reader& reader) {
  if (auto begin = reader.begin_array(); !begin) return fail(begin.error());
  Note note;
  for (int field = 0; field < field_count; ++field) {
    auto more = reader.next_element();
    if (!more) return fail(more.error());
    if (!*more) {
      // The first required field without a value: `image` may be left out.
      const int missing = field == image_field ? image_field + 1 : field;
      return reader.error_here(json::reason::invalid_length(static_cast<std::size_t>(missing),
                                                            text::note_struct_length));
    }
    if (auto value = read_field(reader, note, field); !value) return fail(value.error());
  }
  // Exactly eleven values are read; end_array fails when a twelfth follows.
  if (auto end = reader.end_array(); !end) return fail(end.error());
  return note;
}

void write_list(json::Writer& writer, const std::vector<std::string>& list) {
  writer.begin_array();
  for (const std::string& element : list) writer.string(element);
  writer.end_array();
}

}  // namespace

Result<Note> note_from_json(json::Reader& reader) {
  // peek looks at the next value's kind without consuming it, so the chosen form reads it from its
  // opening bracket.
  auto kind = reader.peek();
  if (!kind) return fail(kind.error());
  if (*kind == json::Kind::object) return read_object_form(reader);
  if (*kind == json::Kind::array) return read_array_form(reader);
  return reader.invalid_type(text::note_struct);
}

Result<std::vector<Note>> notes_from_json(std::string_view text) {
  json::ReaderOptions options;
  options.lone_surrogates = json::BrokenText::replace;
  options.invalid_utf8 = json::BrokenText::replace;
  json::Reader reader(text, options);
  if (auto begin = reader.begin_array(); !begin) return fail(begin.error());
  std::vector<Note> notes;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(more.error());
    if (!*more) break;
    auto note = note_from_json(reader);
    if (!note) return fail(note.error());
    // Moved in, so the note's strings are not copied.
    notes.push_back(std::move(*note));
  }
  if (auto end = reader.finish(); !end) return fail(end.error());
  return notes;
}

// Every member is written in field order, image too even when empty, so the object always has
// eleven members and reads back through the object form.
void note_to_json(const Note& note, json::Writer& writer) {
  const auto& f = text::note_fields;
  writer.begin_object();
  writer.key(f[0]);
  writer.string(note.id);
  writer.key(f[1]);
  writer.string(note.title);
  writer.key(f[2]);
  writer.string(note.content);
  writer.key(f[3]);
  write_list(writer, note.tags);
  writer.key(f[4]);
  write_list(writer, note.entities);
  writer.key(f[5]);
  write_list(writer, note.connections);
  writer.key(f[6]);
  writer.string(note.summary);
  writer.key(f[7]);
  writer.string(note.source);
  writer.key(f[8]);
  writer.string(note.image);
  writer.key(f[9]);
  writer.string(note.created_at);
  writer.key(f[10]);
  writer.string(note.updated_at);
  writer.end_object();
}

}  // namespace qv::exporter
