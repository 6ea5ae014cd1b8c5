// A small program the multi-process tests run several of at once: it opens the real
// database or key-value file through the real services, as a second instance of the
// program would, and reports each step on standard output. The crash tests make it
// stop at a seam (inside a migration's transaction, halfway through a file write) and
// kill it there.
//
//   services_helper migrate DIR [--wait] [--pause-at VERSION]
//   services_helper insert DIR COUNT TAG [--wait]
//   services_helper store-write DIR NAME COUNT [--pause-at WRITE]
//
// --wait reads one line from standard input before starting, so that the test can
// start several helpers at the same moment.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/migrations.hpp"
#include "platform/services/sql/sql_service.hpp"
#include "platform/services/store/store_service.hpp"
#include "tests/unit/services/harness.hpp"

namespace {

using qv::shell::Json;
namespace t = qv::services::testing;

[[noreturn]] void stop_here(const std::string& line) {
  std::cout << line << std::endl;
  for (;;) ::pause();  // until the test kills the process
}

struct Options {
  bool wait = false;
  long pause_at = -1;
  std::vector<std::string> positional;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--wait") {
      o.wait = true;
    } else if (a == "--pause-at" && i + 1 < argc) {
      o.pause_at = std::atol(argv[++i]);
    } else {
      o.positional.push_back(a);
    }
  }
  if (o.wait) {
    std::string line;
    std::getline(std::cin, line);
  }
  return o;
}

int report(const qv::shell::Answer& answer) {
  if (!answer.ok) {
    std::cout << "error: " << answer.payload << std::endl;
    return 1;
  }
  return 0;
}

std::unique_ptr<qv::shell::Application> sql_app(const std::string& dir, long pause_at, qv::test::FakeBackend& backend) {
  qv::services::sql::SqlServiceOptions options;
  if (pause_at >= 0) {
    options.before_commit = [pause_at](std::int64_t version) {
      if (version == pause_at) stop_here("paused " + std::to_string(version));
    };
  }
  std::vector<std::pair<std::string, std::unique_ptr<qv::shell::Service>>> services;
  services.emplace_back("sql", qv::services::sql::make_sql_service(
                                   {{std::string(qv::app::DATABASE_URL), qv::app::MIGRATIONS}}, options));
  return t::make_app(dir, std::move(services), backend);
}

int migrate(const Options& o) {
  qv::test::FakeBackend backend;
  auto app = sql_app(o.positional.at(0), o.pause_at, backend);
  if (int failed = report(qv::test::call(*app, "plugin:sql|load", {{"db", qv::app::DATABASE_URL}}))) return failed;
  std::cout << "ok" << std::endl;
  return 0;
}

int insert(const Options& o) {
  qv::test::FakeBackend backend;
  auto app = sql_app(o.positional.at(0), -1, backend);
  int count = std::stoi(o.positional.at(1));
  const std::string& tag = o.positional.at(2);
  if (int failed = report(qv::test::call(*app, "plugin:sql|load", {{"db", qv::app::DATABASE_URL}}))) return failed;
  for (int i = 0; i < count; ++i) {
    auto answer = qv::test::call(*app, "plugin:sql|execute",
                                 {{"db", qv::app::DATABASE_URL},
                                  {"query", "INSERT INTO todos (id, text, created_at) VALUES ($1, $2, $3)"},
                                  {"values", {tag + "-" + std::to_string(i), "task", "2024-01-01T00:00:00.000Z"}}});
    if (int failed = report(answer)) return failed;
  }
  std::cout << "ok" << std::endl;
  return 0;
}

// The content of write number `i`: its number and a payload that depends on it, so a
// reader can tell a whole write from a torn one.
Json content(long i) { return {{"i", i}, {"payload", std::string(20000, static_cast<char>('a' + i % 26))}}; }

int store_write(const Options& o) {
  long writes = 0;
  qv::services::store::StoreServiceOptions options;
  options.autosave_delay = options.autosave_limit = std::chrono::hours(1);  // only the explicit saves
  options.write_hook = [&writes, pause_at = o.pause_at](const std::filesystem::path&) {
    if (++writes == pause_at) stop_here("paused");
  };
  std::vector<std::pair<std::string, std::unique_ptr<qv::shell::Service>>> services;
  services.emplace_back("store", qv::services::store::make_store_service(options));
  qv::test::FakeBackend backend;
  auto app = t::make_app(o.positional.at(0), std::move(services), backend);
  auto loaded = qv::test::call(*app, "plugin:store|load", {{"path", o.positional.at(1)}});
  if (int failed = report(loaded)) return failed;
  Json rid = Json::parse(loaded.payload);
  long count = std::stol(o.positional.at(2));
  for (long i = 1; i <= count; ++i) {
    if (int failed = report(qv::test::call(*app, "plugin:store|set", {{"rid", rid}, {"key", "value"}, {"value", content(i)}})))
      return failed;
    if (int failed = report(qv::test::call(*app, "plugin:store|save", {{"rid", rid}}))) return failed;
    std::cout << "saved " << i << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: services_helper migrate|insert|store-write DIR ...\n";
    return 2;
  }
  std::string mode = argv[1];
  Options o = parse(argc, argv);
  try {
    if (mode == "migrate") return migrate(o);
    if (mode == "insert") return insert(o);
    if (mode == "store-write") return store_write(o);
  } catch (const std::exception& e) {
    std::cerr << "services_helper: " << e.what() << "\n";
    return 2;
  }
  std::cerr << "services_helper: unknown mode " << mode << "\n";
  return 2;
}
