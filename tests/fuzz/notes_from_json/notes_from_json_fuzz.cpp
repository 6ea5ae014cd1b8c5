// Fuzzes notes_from_json: any input either fails with one "... at line N column M"
// text or gives notes that, written by note_to_json (both layouts), read back equal.
// The input is also tried inside a note and inside a member value, so short inputs
// reach the deeper rules quickly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "export/note.hpp"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "notes_from_json: %s\n", what);
  std::abort();
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// "... at line N column M" with N >= 1.
bool ends_with_position(std::string_view error) {
  const std::size_t at = error.rfind(" at line ");
  if (at == std::string_view::npos) return false;
  const std::string_view rest = error.substr(at + 9);
  const std::size_t column = rest.find(" column ");
  if (column == std::string_view::npos) return false;
  const std::string_view line = rest.substr(0, column);
  return all_digits(line) && line[0] != '0' && all_digits(rest.substr(column + 8));
}

void check(const std::string& text) {
  auto notes = qv::exporter::notes_from_json(text);
  if (!notes) {
    if (!ends_with_position(notes.error())) fault("error without a position");
    return;
  }
  for (const auto layout : {qv::json::Layout::compact, qv::json::Layout::pretty}) {
    qv::json::Writer writer(layout);
    writer.begin_array();
    for (const auto& note : *notes) qv::exporter::note_to_json(note, writer);
    writer.end_array();
    auto back = qv::exporter::notes_from_json(writer.text());
    if (!back) fault("written notes do not read back");
    if (*back != *notes) fault("written notes read back different");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  check(input);
  check("[" + input + "]");
  check(R"([{"id":"","title":"","content":"","tags":[],"entities":[],"connections":[],"summary":"",)"
        R"("source":"","created_at":"","updated_at":"",)" +
        input + "}]");
  check(R"([["",")" + input + R"(","",[],[],[],"","","","",""]])");
  return 0;
}
