// The desktop backend under test: the program's own start-up (configuration, command
// table, setup hook, GTK backend) serving a small fixture page instead of the web UI,
// with two seams for the driver:
//   - the page's test_report {text} writes "REPORT <text>" to standard output,
//     test_config answers the driver's settings (--image PATH), and test_echo {value}
//     answers with its value as the shell read it;
//   - each line on standard input is a call {"cmd", "args"} made as the local page of
//     window "main" (through the same gate); its answer goes out as "ANSWER <json>".
// Options: --page NAME (the page "main" opens), --image PATH, --bad-tray-icon (a tray
// picture that does not decode).
#include <gio/gio.h>
#include <gio/gunixinputstream.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/assemble.hpp"
#include "app/commands.hpp"
#include "app/run.hpp"
#include "app/tray.hpp"
#include "config/app_context.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/shell/args.hpp"

namespace qv::assets {
shell::EmbeddedAssets desktop_fixture_assets();
}

namespace {

using qv::shell::Json;

struct Options {
  std::string page = "index.html";
  std::string image;
  bool bad_tray_icon = false;
};

Options options;

void print_line(std::string_view prefix, std::string_view text) {
  std::string line = std::string(prefix) + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

bool test_commands(qv::shell::Call& call, qv::shell::Application& app) {
  if (call.name == "test_report") {
    auto text = qv::shell::arg_string(call, "text");
    if (!text) {
      call.reply.reject(text.error());
    } else {
      print_line("REPORT ", *text);
      call.reply.resolve(nullptr);
    }
    return true;
  }
  if (call.name == "test_echo") {
    auto value = qv::shell::arg_json(call, "value");
    if (!value) {
      call.reply.reject(value.error());
    } else {
      call.reply.resolve(*value);
    }
    return true;
  }
  if (call.name == "test_config") {
    call.reply.resolve(Json{{"image", options.image}});
    return true;
  }
  return qv::app::dispatch_command(call, app);
}

// Standard input, read line by line on the main loop.
void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* app = static_cast<qv::shell::Application*>(data);
  auto* input = G_DATA_INPUT_STREAM(source);
  gsize length = 0;
  char* line = g_data_input_stream_read_line_finish_utf8(input, result, &length, nullptr);
  if (!line) return;  // end of input
  auto message = qv::shell::parse_message(line);
  g_free(line);
  if (message && message->is_object() && message->contains("cmd")) {
    qv::shell::CallOrigin origin{"main", "main", true, ""};
    qv::shell::Reply reply([](qv::shell::Answer answer) {
      print_line("ANSWER ", answer.ok ? answer.payload : qv::shell::json_string("error: " + answer.payload));
    });
    Json args = message->value("args", Json::object());
    app->invoke(qv::shell::Call{(*message)["cmd"].get<std::string>(), std::move(args), reply, origin, {}});
  }
  g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, nullptr, on_line, app);
}

qv::Result<qv::Unit> setup(qv::shell::Application& app) {
  static constexpr unsigned char not_a_png[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  auto result = options.bad_tray_icon ? qv::app::setup_tray_with(app, not_a_png) : qv::app::setup_tray(app);
  GInputStream* raw = g_unix_input_stream_new(0, FALSE);
  GDataInputStream* input = g_data_input_stream_new(raw);
  g_object_unref(raw);
  g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, nullptr, on_line, &app);
  print_line("SETUP ", "done");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--page" && i + 1 < argc) options.page = argv[++i];
    else if (arg == "--image" && i + 1 < argc) options.image = argv[++i];
    else if (arg == "--bad-tray-icon") options.bad_tray_icon = true;
  }
  qv::app::Startup startup;
  startup.assets = qv::assets::desktop_fixture_assets();
  startup.assemble = [] {
    qv::shell::Builder builder = qv::app::assemble();
    builder.invoke_handler(test_commands).setup(setup);
    return builder;
  };
  startup.build_context = [](qv::shell::EmbeddedAssets assets) -> qv::Result<qv::shell::ApplicationContext> {
    auto context = qv::config::build_app_context(assets);
    if (context)
      for (auto& window : context->config.windows) window.page = options.page;
    return context;
  };
  startup.make_backend = [] {
    qv::gtk::TestSettings test;
    test.mock_capture_devices = true;
    return qv::gtk::make_gtk_test_backend(test);
  };
  return qv::app::start(std::move(startup));
}
