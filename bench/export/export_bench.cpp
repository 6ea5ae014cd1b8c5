// Our side of the export benchmark, one operation per process so the peak memory is
// that operation's: `parse` times notes_from_json on the notes text, `export` times the
// whole export_notes command to JSON (reading the notes included) into $HOME.
// usage: export_bench parse|export NOTES_FILE RUNS
// Prints: "<median seconds> <peak resident KiB> [<exported file>]".
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "export/export.hpp"
#include "export/note.hpp"

#include "bench/common/timing.hpp"

namespace {

using qv::bench::median_seconds;

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s parse|export NOTES_FILE RUNS\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const int runs = std::atoi(argv[3]);
  const char* home_variable = std::getenv("HOME");
  const std::string home = home_variable ? home_variable : "";

  std::string written;
  bool ok = true;
  double seconds = 0;
  if (mode == "parse") {
    std::size_t count = 0;
    seconds = median_seconds(runs, [&] {
      auto notes = qv::exporter::notes_from_json(text);
      ok = ok && notes.ok();
      if (notes) count = notes->size();
    });
    if (count == 0) ok = false;
  } else {
    seconds = median_seconds(runs, [&] {
      auto result = qv::exporter::export_notes("json", text, home);
      ok = ok && result.ok();
      if (result) written = result->path;
      else std::fprintf(stderr, "%s\n", result.error().c_str());
    });
  }
  if (!ok) {
    std::fprintf(stderr, "export_bench: %s failed\n", mode.c_str());
    return 1;
  }
  std::printf("%.6f %ld %s\n", seconds, peak_kib(), written.c_str());
  return 0;
}
