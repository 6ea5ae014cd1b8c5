// Our side of the desktop benchmark: the program's own start-up (configuration, eight
// services, command table, setup hook, GTK backend, embedded web UI) with a probe script
// injected before the page's scripts. Writes "DOMCONTENTLOADED" when the page's
// DOMContentLoaded fires; with --roundtrip the page then makes 1,001 sequential calls of
// get_app_version through the bridge. The page's clock is coarsened to a millisecond, so
// the round trips are timed here: calls are sequential, so the time between two calls'
// arrivals is one whole round trip (answer to the page, the page's next call back). It
// writes "ROUNDTRIP {median_ms, p99_ms}" over the 1,000 intervals.
// With --probe PROBE_FILE [NAME=PATH]..., the bridge benchmark's side of ours: the page is
// index.html alone with the probe script, which calls through the bridge as the web UI
// does. Two commands serve it: bench_file {name} answers with the named file's text as
// the value (a JSON file), bench_select_alone {runs, out} times the select of every note
// through the SQL service in process, without the bridge, writes its answer to `out`
// and answers with the median milliseconds. With --app-probe instead of --probe, the
// same, but the page is the whole web UI with the probe beside it (the re-read bench).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/allocator.hpp"
#include "app/assemble.hpp"
#include "app/commands.hpp"
#include "app/run.hpp"
#include "app/tray.hpp"
#include "config/web_assets.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/shell/args.hpp"

#include "bench/common/timing.hpp"
#include "tests/support/read_file.hpp"

namespace {

constexpr const char* PROBE = R"JS(
document.addEventListener('DOMContentLoaded', () => {
  window.__qvBridge.invoke('bench_line', { text: 'DOMCONTENTLOADED' });
  if (!ROUNDTRIP) return;
  setTimeout(async () => {
    for (let i = 0; i < 1001; i++) await window.__qvBridge.invoke('get_app_version', {});
  }, 1500);
});
)JS";

std::vector<std::chrono::steady_clock::time_point> arrivals;
std::map<std::string, std::string, std::less<>> named;

using qv::test::read_file;

// One select after another, each started on the main thread as the bridge starts it and
// timed until the SQL service hands over the whole answer.
struct SelectAlone {
  qv::shell::Application& app;
  qv::shell::Reply reply;
  int runs;
  std::string out;
  std::vector<double> times;

  static void next(std::shared_ptr<SelectAlone> self) {
    auto start = std::chrono::steady_clock::now();
    qv::shell::Json args = {{"db", "sqlite:quorvanel.db"}, {"query", "SELECT * FROM notes ORDER BY created_at DESC"}};
    qv::shell::Reply sink([self, start](qv::shell::Answer answer) {
      self->times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      self->app.backend().dispatch([self, answer = std::move(answer)] {
        if (!answer.ok) return self->reply.reject(answer.payload);
        if (int(self->times.size()) < self->runs) return next(self);
        std::ofstream(self->out, std::ios::binary) << answer.payload;
        std::sort(self->times.begin(), self->times.end());
        self->reply.resolve(self->times[self->times.size() / 2]);
      });
    });
    qv::shell::CallOrigin origin{"main", "main", true, "quorvanel://localhost/"};
    self->app.invoke({"plugin:sql|select", std::move(args), std::move(sink), origin, {}});
  }
};


bool bench_commands(qv::shell::Call& call, qv::shell::Application& app) {
  if (call.name == "get_app_version") {
    arrivals.push_back(std::chrono::steady_clock::now());
    if (arrivals.size() == 1001) qv::bench::print_roundtrip(arrivals);
  }
  if (call.name == "bench_line") {
    auto text = qv::shell::arg_string(call, "text");
    if (text) {
      std::printf("%s\n", text->c_str());
      std::fflush(stdout);
    }
    call.reply.resolve(nullptr);
    return true;
  }
  if (call.name == "bench_file") {
    auto name = qv::shell::arg_string(call, "name");
    auto found = name ? named.find(*name) : named.end();
    if (found == named.end()) call.reply.reject("no such file");
    else call.reply.resolve_json(found->second);
    return true;
  }
  if (call.name == "bench_select_alone") {
    auto out = qv::shell::arg_string(call, "out");
    int runs = call.args.value("runs", 5);
    SelectAlone::next(std::make_shared<SelectAlone>(SelectAlone{app, call.reply, runs, out ? *out : "", {}}));
    return true;
  }
  return qv::app::dispatch_command(call, app);
}

// The page alone, without the web UI's scripts and styles.
qv::shell::EmbeddedAssets page_only() {
  static std::vector<qv::shell::AssetEntry> entries;
  qv::shell::EmbeddedAssets all = qv::assets::web_assets();
  for (const auto& entry : all.entries())
    if (entry.key == "/index.html") entries.push_back(entry);
  return {entries, all.script_hashes()};
}

}  // namespace

int main(int argc, char** argv) {
  // The program's allocator settings, unless the bench measures the C library's defaults.
  if (!std::getenv("QV_BENCH_DEFAULT_ALLOCATOR")) qv::app::tune_allocator();
  bool roundtrip = argc > 1 && std::string_view(argv[1]) == "--roundtrip";
  bool whole_ui = argc > 2 && std::string_view(argv[1]) == "--app-probe";
  bool probing = whole_ui || (argc > 2 && std::string_view(argv[1]) == "--probe");
  std::string probe = std::string("const ROUNDTRIP = ") + (roundtrip ? "true" : "false") + ";\n" + PROBE;
  if (probing) {
    probe = read_file(argv[2]);
    for (int i = 3; i < argc; ++i) {
      std::string_view pair = argv[i];
      std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) return 2;
      named.emplace(std::string(pair.substr(0, equals)), read_file(std::string(pair.substr(equals + 1))));
    }
  }
  qv::app::Startup startup;
  startup.assets = probing && !whole_ui ? page_only() : qv::assets::web_assets();
  startup.assemble = [] {
    qv::shell::Builder builder = qv::app::assemble();
    // The setup hook runs right after the window is made: a mark for the breakdown.
    builder.invoke_handler(bench_commands).setup([](qv::shell::Application& app) {
      std::printf("WINDOW\n");
      std::fflush(stdout);
      return qv::app::setup_tray(app);
    });
    return builder;
  };
  startup.make_backend = [probe] {
    qv::gtk::TestSettings test;
    test.extra_script = probe;
    return qv::gtk::make_gtk_test_backend(test);
  };
  return qv::app::start(std::move(startup));
}
