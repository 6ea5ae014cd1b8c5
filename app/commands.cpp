// The command table and the body of get_app_version.
#include "app/commands.hpp"

#include "analysis/analysis.hpp"
#include "analysis/client.hpp"
#include "app/image_reader.hpp"
#include "export/export.hpp"
#include "platform/shell/answers.hpp"

namespace qv::app {
namespace {

// What a task waits on: its own files, or the model server, which may take a minute.
enum class Waits { on_files, on_model };

// Moves the whole call into a task; `body` reads the arguments and answers there. A
// model-server call waits for one of the runtime's few network lanes, so that however
// many are waiting, database and file work never queues behind them; past the lanes'
// queue it is refused at once.
template <class Body>
void spawn_task(shell::Call& call, shell::Application& app, Waits waits, Body body) {
  const shell::Reply reply = call.reply;
  auto task = [call = std::move(call), body]() { body(call); };
  if (waits == Waits::on_files) return app.tasks().spawn(std::move(task));
  if (!app.tasks().spawn_waiting(std::move(task))) reply.reject(std::string(MODEL_CALLS_WAITING));
}

std::string bool_json(const bool& value) { return value ? "true" : "false"; }
std::string string_json(const std::string& value) { return shell::json_string(value); }

}  // namespace

std::string get_app_version() { return std::string(APP_VERSION); }

bool dispatch_command(shell::Call& call, shell::Application& app) {
  const std::string_view name = call.name;
  if (name == GET_APP_VERSION) return shell::answer(call, get_app_version());
  if (name == READ_IMAGE_BASE64) {
    // Off the main thread: a large file would hold the window while it is read.
    spawn_task(call, app, Waits::on_files, [](const shell::Call& c) {
      auto path = shell::read_strings<1>(c, {"path"});
      if (!path) return;
      auto url = read_image_base64_json((*path)[0]);
      if (!url) return c.reply.reject(url.error());
      c.reply.resolve_json(std::move(url).value());
    });
    return true;
  }
  if (name == PROCESS_WITH_AI) {
    spawn_task(call, app, Waits::on_model, [](const shell::Call& c) {
      auto args = shell::read_strings<3>(c, {"text", "endpoint", "model"});
      if (args) c.reply.answer(analysis::process_with_ai((*args)[0], (*args)[1], (*args)[2]), analysis::ai_response_to_json);
    });
    return true;
  }
  if (name == QUERY_OLLAMA) {
    spawn_task(call, app, Waits::on_model, [](const shell::Call& c) {
      auto args = shell::read_strings<3>(c, {"prompt", "endpoint", "model"});
      if (args) c.reply.answer(analysis::query_ollama((*args)[0], (*args)[1], (*args)[2]), string_json);
    });
    return true;
  }
  if (name == CHECK_OLLAMA) {
    spawn_task(call, app, Waits::on_model, [](const shell::Call& c) {
      auto args = shell::read_strings<1>(c, {"endpoint"});
      if (args) c.reply.answer(analysis::check_ollama((*args)[0]), bool_json);
    });
    return true;
  }
  if (name == EXPORT_NOTES) {
    spawn_task(call, app, Waits::on_files, [home = app.paths().home_dir](const shell::Call& c) {
      auto args = shell::read_strings<2>(c, {"format", "notesJson"});
      if (args) c.reply.answer(exporter::export_notes((*args)[0], (*args)[1], home), exporter::export_result_to_json);
    });
    return true;
  }
  return false;
}

}  // namespace qv::app
