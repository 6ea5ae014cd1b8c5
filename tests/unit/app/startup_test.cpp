// Start-up: the services in their fixed order, the context built on its own named thread
// with an 8 MiB stack, and the three fatal paths (thread, context, application), each a
// line on standard error and exit status 101 without a window; at the end, the stores
// written although a model call still waits. Paths that end the process run in a child.
#include "app/run.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/assemble.hpp"
#include "config/app_context.hpp"
#include "platform/services/store/store_service.hpp"
#include "tests/support/calls.hpp"
#include "tests/support/fake_backend.hpp"
#include "tests/support/held_model_server.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/unit/services/harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qv;

// err collects everything the child wrote to standard error until it exited.
struct ChildResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string err;
};

// Runs `body` in a child process with its standard error captured; the child exits 0
// when `body` returns.
ChildResult in_child(const std::function<void()>& body) {
  // The child writes its standard error into the pipe, and the parent reads the other end.
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  // Stdio buffers are flushed before fork; otherwise output still buffered in the parent would be
  // written twice, once by each process.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDERR_FILENO);
    body();
    std::fflush(nullptr);
    // _exit skips atexit handlers, static destructors and the gtest state inherited from the
    // parent, so the child emits nothing beyond what body wrote; the fflush above is needed
    // because _exit does not flush stdio.
    _exit(0);
  }
  // The parent must close its own write end, or read below would never see end of file.
  close(pipe_fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, std::size_t(n));
  close(pipe_fds[0]);
  int status = 0;
  // A child killed by a signal fails WIFEXITED, so status stays -1.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// A service whose initialise always fails, used to drive the path where the application cannot be
// built; handle claims no call.
class FailingService final : public shell::Service {
 public:
  Result<Unit> initialise(shell::Application&) override { return fail("no database engine"); }
  bool handle(std::string_view, shell::Call&, shell::Application&) override { return false; }
};

// Puts the paths under folder and makes a backend that writes "backend made" to standard error, so
// a test can tell whether start ever got as far as making the backend.
app::Startup quiet_startup(const fs::path& folder) {
  app::Startup startup;
  startup.paths = shell::ShellPaths{folder / "data", folder / "home"};
  startup.make_backend = [] {
    std::fputs("backend made\n", stderr);
    return std::make_unique<test::FakeBackend>();
  };
  return startup;
}

TEST(Startup, ContextIsBuiltOnANamedThreadWithAnEightMebibyteStack) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  std::size_t stack = 0;
  std::string name;
  bool on_main_thread = true;
  const pthread_t main_thread = pthread_self();
  app::Startup startup = quiet_startup(folder);
  // Replacing build_context lets the test look at the thread the context is built on, recording
  // its stack size, its name and whether it is the main thread; pthread_getattr_np and
  // pthread_getname_np are GNU extensions.
  startup.build_context = [&](shell::EmbeddedAssets assets) {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    on_main_thread = pthread_equal(pthread_self(), main_thread);
    return config::build_app_context(assets);
  };
  bool ran = false;
  // The backend's body running shows that start went on past the context to run the backend.
  startup.make_backend = [&] {
    auto backend = std::make_unique<test::FakeBackend>();
    backend->body = [&](shell::Application&) { ran = true; };
    return backend;
  };
  EXPECT_EQ(app::start(std::move(startup)), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "app-context");
  EXPECT_FALSE(on_main_thread);
}

TEST(Startup, TheEightServicesAreRegisteredInTheirOrder) {
  shell::Builder builder = app::assemble();
  builder.paths(shell::ShellPaths{"/nonexistent/data", "/nonexistent/home"});
  auto context = config::build_app_context(shell::EmbeddedAssets({}, {}));
  ASSERT_TRUE(context.ok());
  auto app = builder.build(std::move(context).value());
  ASSERT_TRUE(app.ok()) << app.error();
  // The keys are compared in registration order, so moving any service changes the result.
  EXPECT_EQ((*app)->plugin_keys(), (std::vector<std::string>{"global-shortcut", "sql", "store", "notification",
                                                             "clipboard-manager", "dialog", "shell", "fs"}));
}

// Runs in a child because this failure path ends the process. The expected standard error holds
// the context thread's own line, prefixed with the thread's name, followed by the general line.
TEST(Startup, AFailedContextEndsTheProcessWith101AndShowsNoWindow) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  ChildResult child = in_child([&] {
    app::Startup startup = quiet_startup(folder);
    startup.build_context = [](shell::EmbeddedAssets) -> Result<shell::ApplicationContext> {
      return fail("invalid URL x: no scheme");
    };
    app::start(std::move(startup));
  });
  EXPECT_EQ(child.status, 101);
  EXPECT_EQ(child.err, "app-context: invalid URL x: no scheme\nQuorvanel: building the application context failed\n");
}

TEST(Startup, AThreadThatCannotBeCreatedEndsTheProcessWith101) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  ChildResult child = in_child([&] {
    app::Startup startup = quiet_startup(folder);
    // No stack of 2^50 bytes can be reserved, so creating the thread fails. The expected message
    // still says 8MiB whatever size was asked for, and "backend made" must be absent, so the
    // failure comes before any backend is made.
    startup.context_stack_size = std::size_t(1) << 50;  // more than the address space
    app::start(std::move(startup));
  });
  EXPECT_EQ(child.status, 101);
  // rfind at position 0 checks that the message starts with the prefix.
  EXPECT_EQ(child.err.rfind("unable to create thread with 8MiB stack: ", 0), 0u) << child.err;
  EXPECT_NE(child.err.find(" (os error "), std::string::npos) << child.err;
  EXPECT_EQ(child.err.find("backend made"), std::string::npos);
}

TEST(Startup, AnApplicationThatCannotBeBuiltEndsTheProcessWith101) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  ChildResult child = in_child([&] {
    app::Startup startup = quiet_startup(folder);
    startup.assemble = [] {
      shell::Builder builder;
      // The builder holds only the failing service, so build reports its error under the key sql.
      builder.plugin("sql", std::make_unique<FailingService>());
      return builder;
    };
    app::start(std::move(startup));
  });
  EXPECT_EQ(child.status, 101);
  EXPECT_EQ(child.err, "Quorvanel could not start: service sql: no database engine\n");
}

// A failing setup hook is reported but is not fatal: the backend then asks for the version to show
// that commands still work after the setup.
TEST(Startup, AFailingSetupHookIsWrittenToStandardErrorAndTheApplicationRunsOn) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  ChildResult child = in_child([&] {
    app::Startup startup = quiet_startup(folder);
    startup.assemble = [] {
      shell::Builder builder = app::assemble();
      builder.setup([](shell::Application&) -> Result<Unit> { return fail("no tray here"); });
      return builder;
    };
    startup.make_backend = [] {
      auto backend = std::make_unique<test::FakeBackend>();
      backend->body = [](shell::Application& app) {
        const bool answered = qv::test::call(app, "get_app_version") == qv::test::ok("1.0.0");
        std::fputs(answered ? "answered after the setup\n" : "no answer after the setup\n", stderr);
      };
      return backend;
    };
    // std::exit passes start's status out; without it, in_child would _exit with 0 whatever start
    // returned.
    std::exit(app::start(std::move(startup)));
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.err, "The setup hook failed: no tray here\nanswered after the setup\n");
}

TEST(Startup, ASuccessfulStartReturnsTheLoopsStatus) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  ChildResult child = in_child([&] { std::exit(app::start(quiet_startup(folder))); });
  EXPECT_EQ(child.status, 0);
  EXPECT_NE(child.err.find("backend made"), std::string::npos);
}

TEST(Startup, ClosingWritesTheStoresWhileAModelCallStillWaits) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  ChildResult child = in_child([&] {
    using qv::test::call;
    using qv::test::call_async;
    // The held model server keeps each request open, so the process_with_ai call is still waiting
    // when the window closes.
    test::HeldModelServer model;
    app::Startup startup = quiet_startup(folder);
    startup.make_backend = [&] {
      auto backend = std::make_unique<test::FakeBackend>();
      backend->body = [&](shell::Application& app) {
        // load answers with a resource id as JSON in the payload, which later store calls pass
        // back as rid.
        const auto rid = call(app, "plugin:store|load", {{"path", "settings.json"}});
        call_async(app, "process_with_ai", {{"text", "held"}, {"endpoint", model.endpoint()}, {"model", "m"}});
        // Waiting until the server holds one request makes sure the model call is in flight before
        // the store is changed.
        model.wait_until_holding(1);
        // A change the store would write a moment later, had the window stayed open.
        call(app, "plugin:store|set", {{"rid", shell::Json::parse(rid.payload)}, {"key", "k"}, {"value", 1}});
      };
      return backend;
    };
    // The window closes now; the call is held until the grace runs out and ends the process.
    app::start(std::move(startup));
  });
  // Exit status 0 together with the saved value shows the store was written at close while the
  // model call never finished.
  EXPECT_EQ(child.status, 0);
  std::ifstream saved(folder / "data" / "settings.json");
  // Parsing without exceptions turns a missing or broken file into a discarded value, so the
  // comparison fails instead of the test aborting.
  EXPECT_EQ(shell::Json::parse(saved, nullptr, false), (shell::Json{{"k", 1}}));
}

// A save still being written when the grace runs out is given up whole: the file keeps
// its earlier content and no temporary file is left beside it.
TEST(Startup, ASaveCutOffAtCloseLeavesNoTemporaryFile) {
  test::TempFolder temp;
  const fs::path& folder = temp.path();
  ChildResult child = in_child([&] {
    using qv::test::call;
    services::store::StoreServiceOptions options;
    // An hour for both autosave delay and limit keeps autosave out of the test, so the only writes
    // are the explicit save and the save made on release.
    options.autosave_delay = options.autosave_limit = std::chrono::hours(1);  // only the saves below
    int writes = 0;
    options.write_hook = [&writes](const fs::path&) {
      // The second write is the save made on release; sleeping an hour inside it makes that save
      // outlast the grace.
      if (++writes == 2) std::this_thread::sleep_for(std::chrono::hours(1));  // a save that outlasts the grace
    };
    std::vector<std::pair<std::string, std::unique_ptr<shell::Service>>> list;
    list.emplace_back("store", services::store::make_store_service(options));
    test::FakeBackend backend;
    // An application with only the store service; the store's file lands directly in folder, as
    // the checks below show.
    auto app = services::testing::make_app(folder, std::move(list), backend);
    const auto rid = shell::Json::parse(call(*app, "plugin:store|load", {{"path", "settings.json"}}).payload);
    call(*app, "plugin:store|set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
    call(*app, "plugin:store|save", {{"rid", rid}});
    // A 1 MiB value makes the cut-off save's content differ from the saved {"k":1}.
    call(*app, "plugin:store|set", {{"rid", rid}, {"key", "k"}, {"value", std::string(1 << 20, 'x')}});
    app::release(std::move(app), 0);  // writes the change on the way out, and is cut off
  });
  EXPECT_EQ(child.status, 0);
  std::vector<std::string> names;
  // Exactly one entry, settings.json, means no temporary file from the cut-off save was left in
  // the folder.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
  std::ifstream saved(folder / "settings.json");
  // The file still holds the content of the explicit save, not the change that was cut off.
  EXPECT_EQ(shell::Json::parse(saved, nullptr, false), (shell::Json{{"k", 1}}));
}

}  // namespace
