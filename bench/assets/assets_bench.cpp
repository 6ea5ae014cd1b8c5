// The lookup of the largest embedded script, decompression included, against the
// `brotli -d` command-line tool decompressing the same bytes in the same run.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/web_assets.hpp"

#include "bench/common/timing.hpp"

namespace {

using qv::bench::median_seconds;

}  // namespace

// Times resolving the script with the largest plain size, decompression included, against brotli
// decompressing the same compressed bytes; exits 0 only when some bytes were served and the ratio
// is at most 1.
int main() {
  auto table = qv::assets::web_assets();
  const qv::shell::AssetEntry* largest = nullptr;
  for (const auto& e : table.entries())
    if (e.key.ends_with(".js") && (!largest || e.plain_size > largest->plain_size)) largest = &e;
  if (!largest) {
    std::fprintf(stderr, "no script in the table\n");
    return 1;
  }
  // The compressed bytes go to a temporary file for the tool to read; it is removed once both
  // timings are done.
  const auto file = std::filesystem::temp_directory_path() / "qv-bench-asset.br";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(largest->compressed.data()),
             static_cast<std::streamsize>(largest->compressed.size()));

  const int runs = 50;
  std::size_t served = 0;
  // Adding each served size keeps the lookup's result in use and feeds the served > 0 check at the
  // end.
  double ours = median_seconds(runs, [&] { served += table.resolve(std::string(largest->key))->bytes.size(); });
  const std::string command = "brotli -d -c " + file.string() + " > /dev/null";
  // Each run starts a shell and brotli through std::system, so the peer's median includes process
  // start-up; any nonzero status ends the program with 1.
  double peer = median_seconds(runs, [&] {
    int status = std::system(command.c_str());
    if (status != 0) std::exit(1);
  });
  std::filesystem::remove(file);

  std::printf("asset lookup %s (%zu -> %zu bytes)\n", std::string(largest->key).c_str(), largest->compressed.size(),
              largest->plain_size);
  std::printf("  ours      %.3f ms (median of %d)\n", ours * 1e3, runs);
  std::printf("  brotli -d %.3f ms (median of %d)\n", peer * 1e3, runs);
  const bool met = qv::bench::print_ratio("ratio ours/peer", ours / peer, 1);
  return served > 0 && met ? 0 : 1;
}
