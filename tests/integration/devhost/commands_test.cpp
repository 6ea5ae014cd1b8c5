// The program's commands on the development host when a caller pushes them: an image too
// large is refused and one being read holds no other call, a model server's reply past
// the cap takes no more memory than the cap, and however many analyses wait on a model
// server, only a few hold a thread and a socket while the host's other calls go on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/size_text.hpp"
#include "platform/shell/json.hpp"
#include "tests/integration/devhost/devhost_process.hpp"
#include "tests/support/calls.hpp"
#include "tests/support/held_model_server.hpp"
#include "tests/support/proc.hpp"
#include "tests/support/sanitizer.hpp"
#include "tests/support/sparse_file.hpp"
#include "tests/unit/analysis/fake_server.hpp"

namespace {

namespace fs = std::filesystem;
using qv::MiB;
using qv::test::descriptor_count;
using qv::test::HeldModelServer;
using qv::test::make_sparse;
using qv::test::peak_resident;
using qv::test::thread_count;
using qv::testing::DevHostProcess;
using namespace std::chrono_literals;

std::string image_call(const fs::path& path) {
  return R"({"cmd":"read_image_base64","args":{"path":)" + qv::shell::json_string(path.string()) + "}}";
}

std::string analysis_call(const std::string& text, const std::string& endpoint) {
  return R"({"cmd":"process_with_ai","args":{"text":")" + text + R"(","endpoint":")" + endpoint +
         R"(","model":"m"}})";
}

constexpr char VERSION_CALL[] = R"({"cmd":"get_app_version"})";
constexpr char VERSION_ANSWER[] = R"(200 {"ok":true,"value":"1.0.0"})";

// The host's address space limited, so that a read without a cap fails instead of
// taking the machine's memory. A host built with AddressSanitizer cannot run under such a
// limit; there the peak-memory checks alone catch a read without a cap.
void limit_memory(const DevHostProcess& host) {
#if defined(QV_ADDRESS_SANITIZER)
  (void)host;
#else
  const rlimit limit{rlim_t(8) << 30, rlim_t(8) << 30};
  ASSERT_EQ(::prlimit(host.pid(), RLIMIT_AS, &limit, nullptr), 0);
#endif
}

// How many descriptors of the process are open on `path`.
int open_on(pid_t pid, const std::string& path) {
  int n = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    n += fs::read_symlink(entry.path(), error) == path;
  return n;
}

constexpr char TOO_LARGE[] = R"(200 {"ok":false,"error":"Failed to read image: larger than 64 MiB"})";

// A file past the cap is refused whatever it claims, a sparse 1 GiB at once and the
// host's own page map (size 0, reads on far beyond the cap) once the cap is read, without
// the memory either would have taken.
TEST(DevHostCommands, AnImagePastTheCapIsRefused) {
  DevHostProcess host;
  limit_memory(host);
  const fs::path huge = host.home_dir() / "huge.png";
  make_sparse(huge, off_t(1) << 30);
  for (const fs::path& path : {huge, fs::path("/proc/self/pagemap")}) {
    SCOPED_TRACE(path);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(host.call(image_call(path)), TOO_LARGE);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  }
  EXPECT_LT(peak_resident(host.pid()), 1024 * MiB) << "peak memory of the host";
  EXPECT_EQ(host.call(VERSION_CALL), VERSION_ANSWER);
}

// Sixteen reads that each go on for 64 MiB (the host's page map): several are under way
// at once, and while they are, the version is answered.
TEST(DevHostCommands, ACallIsAnsweredWhileImagesAreRead) {
  constexpr int READS = 16;
  DevHostProcess host;
  limit_memory(host);
  const std::string page_map = "/proc/" + std::to_string(host.pid()) + "/pagemap";
  std::atomic<int> read{0};
  std::vector<std::thread> reads;
  std::vector<std::string> answers(READS);
  for (int i = 0; i < READS; ++i) reads.emplace_back([&, i] {
      answers[i] = host.call(image_call("/proc/self/pagemap"));
      ++read;
    });
  EXPECT_TRUE(qv::test::eventually([&] { return open_on(host.pid(), page_map) >= 3; }, 30))
      << "fewer than three reads under way at once";
  EXPECT_EQ(host.call(VERSION_CALL), VERSION_ANSWER);
  EXPECT_LT(read.load(), READS) << "every read was answered before the version";
  for (auto& thread : reads) thread.join();
  for (const std::string& answer : answers) EXPECT_EQ(answer, TOO_LARGE);
}

// Four analyses whose server sends without end: each is a bad response once the cap is
// read, and the host's peak memory stays far below what the replies would have taken.
TEST(DevHostCommands, ModelRepliesPastTheCapAreBadResponsesInBoundedMemory) {
  constexpr int CALLS = 4;
  qv::analysis::testing::FakeServer model([](const auto&, qv::analysis::testing::Connection& c) {
    const std::string chunk = "100000\r\n" + std::string(MiB, ' ') + "\r\n";
    bool open = c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nd\r\n{\"response\":\"\r\n");
    for (int i = 0; open && i < 512; ++i) open = c.send(chunk);
    c.close();
  });
  DevHostProcess host;
  std::vector<std::thread> calls;
  std::vector<std::string> answers(CALLS);
  for (int i = 0; i < CALLS; ++i) calls.emplace_back([&, i] {
      const std::string body =
          i % 2 ? analysis_call("text", model.endpoint())
                : R"({"cmd":"query_ollama","args":{"prompt":"p","endpoint":")" + model.endpoint() + R"(","model":"m"}})";
      answers[i] = host.call(body);
    });
  for (auto& thread : calls) thread.join();
  for (const std::string& answer : answers) EXPECT_EQ(answer, R"(200 {"ok":false,"error":"OLLAMA_BAD_RESPONSE"})");
  EXPECT_LT(peak_resident(host.pid()), 512 * MiB) << "peak memory of the host";
}

// Three hundred analyses against a model server that holds its replies, with the host's
// descriptors limited below what a thread and sockets for each would take: four reach the
// server at a time, the host makes neither a thread nor a socket for the others, its
// database, store, image and export calls all go on, and once the server answers, every
// analysis gets its record.
TEST(DevHostCommands, FewModelCallsRunAtOnceAndTheHostsOtherCallsGoOn) {
  constexpr int CALLS = 300;
  HeldModelServer model;
  DevHostProcess host;
  const rlimit limit{512, 512};
  ASSERT_EQ(::prlimit(host.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  std::vector<std::thread> calls;
  std::vector<std::string> answers(CALLS);
  for (int i = 0; i < CALLS; ++i) calls.emplace_back([&, i] { answers[i] = host.call(analysis_call("held", model.endpoint())); });
  ASSERT_TRUE(model.wait_until_holding(4));
  // Every call's connection is in (one thread and one descriptor each); then a moment
  // for the host to start what it would.
  ASSERT_TRUE(qv::test::eventually([&] { return descriptor_count(host.pid()) >= CALLS; }, 60));
  std::this_thread::sleep_for(2s);
  EXPECT_LE(model.holding(), 4) << "analyses at the server at once";
  EXPECT_LT(thread_count(host.pid()), std::size_t(CALLS) + 64);
  EXPECT_LT(descriptor_count(host.pid()), std::size_t(CALLS) + 64);

  const fs::path image = host.home_dir() / "a.png";
  std::ofstream(image) << "abc";
  for (const auto& [call, answer] : std::vector<std::pair<std::string, std::string>>{
           {R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})", R"(200 {"ok":true,"value":"sqlite:quorvanel.db"})"},
           {R"({"cmd":"plugin:sql|select","args":{"db":"sqlite:quorvanel.db","query":"SELECT 1 AS n"}})", R"(200 {"ok":true,"value":[{"n":1}]})"},
           {R"({"cmd":"plugin:store|load","args":{"path":"settings.json"}})", R"(200 {"ok":true,"value":)"},
           {image_call(image), R"(200 {"ok":true,"value":"data:image/png;base64,YWJj"})"},
           {R"({"cmd":"export_notes","args":{"format":"json","notesJson":"[]"}})", R"(200 {"ok":true,"value":{"path":)"},
       }) {
    SCOPED_TRACE(call);
    EXPECT_EQ(host.call(call).substr(0, answer.size()), answer);
  }
  model.release();
  for (auto& thread : calls) thread.join();
  int records = 0;
  for (const std::string& answer : answers)
    records += answer == R"(200 {"ok":true,"value":{"summary":"summary of the held","tags":["t"],"entities":[],"connections":[]}})";
  EXPECT_EQ(records, CALLS);
}

}  // namespace
