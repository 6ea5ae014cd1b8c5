// The page's hot path: a select of every note (10,000 rows of realistic sizes) through
// the SQL service to the JSON text that goes to the page, against the sqlite3
// command-line tool's -json mode dumping the same table from the same file in the
// same run. Prints rows per second and peak memory of both, and the ratio.
//
//   services_bench            the comparison (spawns itself and sqlite3)
//   services_bench select DIR RUNS   one measuring child: our select, RUNS times
//   services_bench fill DIR          only make the database (for profiling)
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "app/migrations.hpp"
#include "platform/services/services.hpp"
#include "platform/shell/app.hpp"
#include "tests/support/fake_backend.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rows = 10000;
constexpr const char* query = "SELECT * FROM notes ORDER BY created_at DESC";

struct Program {
  qv::test::FakeBackend backend;  // the SQL service needs no window
  std::unique_ptr<qv::shell::Application> app;
};

std::unique_ptr<Program> start(const std::string& dir) {
  auto program = std::make_unique<Program>();
  qv::shell::ApplicationContext context;
  qv::shell::CommandGrant grant;
  grant.window_labels = {"main"};
  for (const char* name : {"plugin:sql|load", "plugin:sql|execute", "plugin:sql|select"})
    context.permissions.allowed[name] = {grant};
  qv::shell::Builder builder;
  builder.paths({dir, dir});
  builder.plugin("sql", qv::services::make_sql_service({{std::string(qv::app::DATABASE_URL), qv::app::MIGRATIONS}}));
  auto built = builder.build(std::move(context));
  if (!built) {
    std::fprintf(stderr, "%s\n", built.error().c_str());
    std::exit(1);
  }
  program->app = std::move(built).value();
  program->app->run(program->backend);
  return program;
}

qv::shell::Answer call(qv::shell::Application& app, const std::string& name, qv::shell::Json args) {
  std::promise<qv::shell::Answer> promise;
  auto future = promise.get_future();
  app.invoke({name,
              std::move(args),
              qv::shell::Reply([&](qv::shell::Answer a) { promise.set_value(std::move(a)); }),
              {"main", "main", true, ""},
              {}});
  auto answer = future.get();
  if (!answer.ok) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), answer.payload.c_str());
    std::exit(1);
  }
  return answer;
}

// Notes like a user's: titles, bodies of a few hundred to a few thousand characters
// with line breaks, quotes, accents and emoji, tag and entity lists, a summary, now
// and then an image path.
void fill(const std::string& dir) {
  auto program = start(dir);
  call(*program->app, "plugin:sql|load", {{"db", qv::app::DATABASE_URL}});
  program.reset();
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/quorvanel.db").c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, "
                     "created_at, updated_at, image) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10)",
                     -1, &stmt, nullptr);
  std::mt19937 random(7);
  const std::vector<std::string> words = {"meeting", "idea",      "project",    "caf\xC3\xA9",      "research",
                                          "notes",   "plan",      "\"quoted\"", "review",           "design",
                                          "Zürich",  "budget",    "draft",      "\xF0\x9F\x92\xA1", "follow-up",
                                          "summary", "questions", "team",       "deadline",         "reading"};
  auto sentence = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += words[random() % words.size()];
    }
    return s;
  };
  auto list = [&](int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ",\"" : "\"") + words[random() % words.size()].substr(0, 8) + "\"";
    for (auto& c : s)
      if (c == '\\') c = ' ';
    return s + "]";
  };
  for (int i = 0; i < rows; ++i) {
    std::string content;
    int paragraphs = 1 + static_cast<int>(random() % 5);
    for (int p = 0; p < paragraphs; ++p) content += sentence(20 + static_cast<int>(random() % 80)) + ".\n\n";
    std::string title = content.substr(0, 60) + (content.size() > 60 ? "..." : "");
    char id[40], when[32];
    std::snprintf(id, sizeof id, "%08x-4b1e-4c2d-9e3f-%012d", static_cast<unsigned>(random()), i);
    std::snprintf(when, sizeof when, "2024-%02d-%02dT%02d:%02d:%02d.%03dZ", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                  (i * 7) % 60, i % 1000);
    std::string tags = list(3 + static_cast<int>(random() % 3)), entities = list(static_cast<int>(random() % 4)),
                connections = list(static_cast<int>(random() % 3)), summary = sentence(12);
    std::string image = i % 10 == 0 ? "/home/user/Pictures/screenshot-" + std::to_string(i) + ".png" : "";
    const std::string* texts[] = {nullptr, nullptr, &title, &content, &tags, &entities, &connections, &summary};
    std::string source = i % 10 == 0 ? "screenshot" : "text";
    sqlite3_bind_text(stmt, 1, id, -1, SQLITE_TRANSIENT);
    for (int b = 2; b <= 7; ++b) sqlite3_bind_text(stmt, b, texts[b]->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 8, source.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 9, when, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 10, image.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The measuring child: opens the database like the page does, then selects every note
// RUNS times; prints the first and the median select time and the JSON text's size.
int select_child(const std::string& dir, int runs) {
  auto program = start(dir);
  call(*program->app, "plugin:sql|load", {{"db", qv::app::DATABASE_URL}});
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    auto answer = call(*program->app, "plugin:sql|select", {{"db", qv::app::DATABASE_URL}, {"query", query}});
    times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    bytes = answer.payload.size();
  }
  std::printf("%.9f %.9f %zu\n", times.front(), median(times), bytes);
  return 0;
}

struct Run {
  double seconds;
  long peak_kib;
  std::string output;  // when asked to keep it
  std::size_t bytes;   // of output
};

// Runs a program to its end; its wall time, peak memory and standard output.
Run spawn(const std::vector<std::string>& argv, bool keep_output) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", args[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string output;
  std::size_t bytes = 0;
  char buffer[1 << 16];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    bytes += static_cast<std::size_t>(n);
    if (keep_output) output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss, output, bytes};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "select") return select_child(argv[2], std::stoi(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "fill") return fill(argv[2]), 0;

  char pattern[] = "/tmp/qv-services-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  char path[4096];
  ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
  path[len > 0 ? len : 0] = '\0';
  // Made by a child: a child's peak memory counts the memory of the process that
  // started it, so this one stays small.
  spawn({path, "fill", dir}, false);
  const std::string file = dir + "/quorvanel.db";
  const int runs = 7;

  // Ours: one process opening the database and selecting `runs` times; the median
  // select, and the process's peak memory.
  Run ours = spawn({path, "select", dir, std::to_string(runs)}, true);
  double our_first = 0, our_select = 0;
  std::size_t our_bytes = 0;
  std::sscanf(ours.output.c_str(), "%lf %lf %zu", &our_first, &our_select, &our_bytes);
  // A whole process of ours doing one select, spawn to exit, like the peer.
  std::vector<double> our_process;
  for (int i = 0; i < runs; ++i) our_process.push_back(spawn({path, "select", dir, "1"}, false).seconds);

  // The peer: sqlite3 -json, a whole process each time (its own total is its select).
  std::vector<double> peer_times;
  long peer_peak = 0;
  std::size_t peer_bytes = 0;
  for (int i = 0; i < runs; ++i) {
    Run r = spawn({"sqlite3", "-json", file, query}, false);
    peer_times.push_back(r.seconds);
    peer_peak = std::max(peer_peak, r.peak_kib);
    peer_bytes = r.bytes;
  }
  double peer = median(peer_times);
  double our_whole = median(our_process);

  std::printf("select of %d notes to JSON text (%.1f MiB ours, %.1f MiB sqlite3 -json)\n", rows, our_bytes / 1048576.0,
              peer_bytes / 1048576.0);
  std::printf("  ours, the select call        %8.2f ms  %9.0f rows/s  (median of %d in one process)\n",
              our_select * 1e3, rows / our_select, runs);
  std::printf("  ours, first select           %8.2f ms  %9.0f rows/s  (the first in a fresh process)\n",
              our_first * 1e3, rows / our_first);
  std::printf("  ours, a whole process        %8.2f ms  %9.0f rows/s  (start, open, one select; median)\n",
              our_whole * 1e3, rows / our_whole);
  std::printf("  sqlite3 -json, whole process %8.2f ms  %9.0f rows/s  (median)\n", peer * 1e3, rows / peer);
  std::printf("  ratio sqlite3 / ours: select %.2fx (goal: above 1): %s; whole process %.2fx (for reference)\n",
              peer / our_select, our_select < peer ? "ok" : "MISSED", peer / our_whole);
  std::printf("  peak memory: ours %ld KiB (%d selects in one process), sqlite3 %ld KiB\n", ours.peak_kib, runs,
              peer_peak);

  std::filesystem::remove_all(dir);
  // The gate is the call the page repeats (every 15 s): a process of ours lives for
  // the whole session, so its start is paid once, not per select.
  return our_select < peer ? 0 : 1;
}
