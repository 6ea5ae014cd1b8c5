// Our side of the desktop benchmark: the program's own start-up (configuration, eight
// services, command table, setup hook, GTK backend, embedded web UI) with a probe script
// injected before the page's scripts. Writes "DOMCONTENTLOADED" when the page's
// DOMContentLoaded fires; with --roundtrip the page then makes 1,001 sequential calls of
// get_app_version through the bridge. The page's clock is coarsened to a millisecond, so
// the round trips are timed here: calls are sequential, so the time between two calls'
// arrivals is one whole round trip (answer to the page, the page's next call back). It
// writes "ROUNDTRIP {median_ms, p99_ms}" over the 1,000 intervals.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <string_view>

#include "app/assemble.hpp"
#include "app/commands.hpp"
#include "app/run.hpp"
#include "app/tray.hpp"
#include "config/web_assets.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/shell/args.hpp"

#include "bench/common/timing.hpp"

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
  return qv::host::dispatch_command(call, app);
}

}  // namespace

int main(int argc, char** argv) {
  bool roundtrip = argc > 1 && std::string_view(argv[1]) == "--roundtrip";
  std::string probe = std::string("const ROUNDTRIP = ") + (roundtrip ? "true" : "false") + ";\n" + PROBE;
  qv::host::Startup startup;
  startup.assets = qv::assets::web_assets();
  startup.assemble = [] {
    qv::shell::Builder builder = qv::host::assemble();
    // The setup hook runs right after the window is made: a mark for the breakdown.
    builder.invoke_handler(bench_commands).setup([](qv::shell::Application& app) {
      std::printf("WINDOW\n");
      std::fflush(stdout);
      return qv::host::setup_tray(app);
    });
    return builder;
  };
  startup.make_backend = [probe] {
    qv::gtk::TestSettings test;
    test.extra_script = probe;
    return qv::gtk::make_gtk_test_backend(test);
  };
  return qv::host::start(std::move(startup));
}
