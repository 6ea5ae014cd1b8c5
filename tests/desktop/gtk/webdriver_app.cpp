// The program as the real-engine walks drive it: the program's own start-up (services,
// command table, setup hook, the embedded web UI, the user's folders from the session)
// on the desktop backend with WebDriver automation allowed, mock capture devices, and a
// probe injected before any page script that keeps what went wrong in the page (the
// errors and rejections nothing caught, and console.error lines) in
// window.__qvPageProblems for the walks to read. Test-only: never installed.
#include <utility>

#include "app/run.hpp"
#include "config/web_assets.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace {

// Listeners registered before the frame's own global handlers: those suppress the
// default report, not the other listeners.
constexpr char PROBLEM_PROBE[] = R"JS((() => {
  const problems = [];
  Object.defineProperty(window, "__qvPageProblems", { value: problems });
  const text = (value) => (value instanceof Error ? `${value.name}: ${value.message}\n${value.stack}` : String(value));
  window.addEventListener("error", (event) => problems.push(`error: ${text(event.error ?? event.message)}`));
  window.addEventListener("unhandledrejection", (event) => problems.push(`rejection: ${text(event.reason)}`));
  const consoleError = console.error.bind(console);
  console.error = (...args) => {
    problems.push(`console.error: ${args.map(text).join(" ")}`);
    consoleError(...args);
  };
})();)JS";

}  // namespace

int main() {
  qv::app::Startup startup;
  startup.assets = qv::assets::web_assets();
  startup.make_backend = [] {
    qv::gtk::TestSettings test;
    test.automation = true;
    test.mock_capture_devices = true;
    test.extra_script = PROBLEM_PROBE;
    return qv::gtk::make_gtk_test_backend(test);
  };
  return qv::app::start(std::move(startup));
}
