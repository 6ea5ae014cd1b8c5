// Host benchmarks.
//   image:  read_image_base64 of a 32 MiB file against coreutils `base64 -w0` on the same
//           file in the same run (median times; fails when ours is slower or the Base64
//           texts differ).
//   bridge DEVHOST: the bridge's own cost per call: get_app_version through
//           Application::invoke in this process, and through the development host over
//           one kept-open loopback connection.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/image_reader.hpp"
#include "config/app_context.hpp"

#include "bench/common/timing.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using qv::bench::median_seconds;

// Writes 32 MiB of pseudo-random bytes to a temporary folder. It checks once that
// read_image_base64 returns a JPEG data URL whose payload equals the `base64 -w0` output, then
// takes the median of nine runs of each. Success needs print_ratio's verdict and a nonzero total
// of data URL lengths.
int image_bench() {
  // The process id in the folder name keeps two benchmark runs at the same time from writing the
  // same file.
  const fs::path dir = fs::temp_directory_path() / ("qv-bench-image-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "photo.jpg";
  {
    // The generator fills eight bytes per step. 32 MiB is a multiple of 8, so the last memcpy
    // stays inside the vector. The fixed seed makes every run encode identical contents.
    std::vector<unsigned char> bytes(32u * 1024 * 1024);
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      std::uint64_t v = random();
      std::memcpy(&bytes[i], &v, 8);
    }
    // The temporary stream is flushed and closed at the end of this statement, before either
    // encoder opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Same output both ways, checked once.
  auto url = qv::app::read_image_base64(file.string());
  const std::string peer_out = (dir / "peer.b64").string();
  // The peer's output goes to a file here, but not in the timed loop. `-w0` turns off line
  // wrapping, so the peer text is one unbroken line that can match the data URL payload. A failed
  // read or a nonzero exit ends the benchmark before any timing.
  if (!url || std::system(("base64 -w0 " + file.string() + " > " + peer_out).c_str()) != 0) return 1;
  std::ifstream peer_file(peer_out, std::ios::binary);
  std::string peer_text((std::istreambuf_iterator<char>(peer_file)), std::istreambuf_iterator<char>());
  const std::string prefix = "data:image/jpeg;base64,";
  // The data URL must begin with the JPEG prefix, and everything after the prefix must equal the
  // peer text byte for byte.
  if (url->compare(0, prefix.size(), prefix) != 0 || url->substr(prefix.size()) != peer_text) {
    std::fprintf(stderr, "the Base64 texts differ\n");
    return 1;
  }

  const int runs = 9;
  std::size_t total = 0;
  // Each run adds its data URL length to total, so the result is used and a run of empty answers
  // fails the final check.
  double ours = median_seconds(runs, [&] { total += qv::app::read_image_base64(file.string())->size(); });
  const std::string command = "base64 -w0 " + file.string() + " > /dev/null";
  // Output goes to /dev/null, so the peer time covers the shell start and the encoding. A failing
  // command ends the whole process with status 1 from inside the timed lambda.
  double peer = median_seconds(runs, [&] {
    if (std::system(command.c_str()) != 0) std::exit(1);
  });
  fs::remove_all(dir);

  std::printf("read_image_base64, 32 MiB file (data URL of %zu bytes)\n", url->size());
  std::printf("  ours        %.2f ms (median of %d)\n", ours * 1e3, runs);
  std::printf("  base64 -w0  %.2f ms (median of %d)\n", peer * 1e3, runs);
  const bool met = qv::bench::print_ratio("ratio ours/peer", ours / peer, 1);
  return total > 0 && met ? 0 : 1;
}

// Filled by start_devhost from the child's first output line. pid stays -1 until the fork.
struct Host {
  pid_t pid = -1;
  int port = 0;
  std::string token;
};

// Forks and execs the development host, with its data folder inside `folder` and `folder` as its
// home; only its standard output is piped back. With an announce line of prefix + "8123
// token=xyz", stoi stops at the space, giving port 8123, and the token is "xyz".
Host start_devhost(const std::string& path, const fs::path& folder) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  Host host;
  host.pid = fork();
  if (host.pid == 0) {
    // If execl returns, _exit(127) ends the child without running the parent's exit handlers or
    // flushing buffers copied at the fork.
    dup2(out[1], STDOUT_FILENO);
    execl(path.c_str(), path.c_str(), "--data-dir", (folder / "data").c_str(), "--home", folder.c_str(), nullptr);
    _exit(127);
  }
  // Closing the parent's write end lets the read loop see end of file if the child exits before
  // writing a newline.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  const std::string prefix = "QUORVANEL_DEVHOST http://127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    std::fprintf(stderr, "the development host did not start: %s\n", line.c_str());
    std::exit(1);
  }
  host.port = std::stoi(line.substr(prefix.size()));
  // The token is everything after the first "token=" up to the end of the line.
  host.token = line.substr(line.find("token=") + 6);
  return host;
}

// First it averages Application::invoke over 5000 calls in this process. Then it times each of
// 5000 POSTs to a forked development host over one kept-open connection. It returns 0 only when
// every in-process reply was ok and every HTTP call answered 200.
int bridge_bench(const std::string& devhost) {
  const int calls = 5000;
  // In process: the gate and the command table alone.
  auto context = qv::config::build_app_context(qv::shell::EmbeddedAssets({}, {}));
  qv::shell::Builder builder;
  builder.paths(qv::shell::ShellPaths{"/nonexistent", "/nonexistent"}).invoke_handler(qv::app::dispatch_command);
  // `.value()` takes the built context without a check, and `*app` is dereferenced without a check
  // in the loop.
  auto app = builder.build(std::move(context).value());
  std::size_t answered = 0;
  auto start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    (*app)->invoke(qv::shell::Call{"get_app_version", qv::shell::Json::object(),
                                   qv::shell::Reply([&](qv::shell::Answer a) { answered += a.ok; }), {"main", "main", true, ""}, {}});
  }
  // Total time divided by calls: a single slow call is not separated out, unlike the HTTP loop,
  // which records each call.
  const double in_process = std::chrono::duration<double>(Clock::now() - start).count() / calls;

  const fs::path folder = fs::temp_directory_path() / ("qv-bench-bridge-" + std::to_string(getpid()));
  fs::create_directories(folder);
  Host host = start_devhost(devhost, folder);
  httplib::Client client("127.0.0.1", host.port);
  // Reusing one connection keeps the TCP handshake out of every timed call.
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as browsers do: no wait for delayed acknowledgements
  const httplib::Headers headers = {{"X-Bridge-Token", host.token}};
  const std::string body = R"({"id":1,"cmd":"get_app_version","args":{}})";
  // 200 untimed calls first, so connection setup and the host's first-call costs fall outside the
  // measurement.
  for (int i = 0; i < 200; ++i) client.Post("/__bridge", headers, body, "application/json");  // warm up
  std::vector<double> times;
  for (int i = 0; i < calls; ++i) {
    auto t0 = Clock::now();
    auto res = client.Post("/__bridge", headers, body, "application/json");
    times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    // The loop stops on the first failure. times then holds fewer than `calls` entries, which
    // makes the return value 1.
    if (!res || res->status != 200) {
      std::fprintf(stderr, "a bridge call failed\n");
      break;
    }
  }
  // The child is reaped before its folder is removed.
  kill(host.pid, SIGTERM);
  waitpid(host.pid, nullptr, 0);
  fs::remove_all(folder);
  // Sorted so the median and p99 can be read by index: with 5000 times, those are indices 2500 and
  // 4950.
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;

  std::printf("bridge overhead per call (get_app_version, %d calls; for reference: no peer, no goal)\n", calls);
  std::printf("  in process (gate + command table)     %.2f us\n", in_process * 1e6);
  std::printf("  development host, loopback HTTP       median %.1f us, mean %.1f us, p99 %.1f us\n",
              times[times.size() / 2] * 1e6, sum / double(times.size()) * 1e6, times[times.size() * 99 / 100] * 1e6);
  return answered == std::size_t(calls) && times.size() == std::size_t(calls) ? 0 : 1;
}

}  // namespace

// Any mode other than "image", or "bridge" without a host path, prints usage and exits with 2.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "image") return image_bench();
  if (mode == "bridge" && argc > 2) return bridge_bench(argv[2]);
  std::fprintf(stderr, "usage: host_bench image | host_bench bridge DEVHOST\n");
  return 2;
}
