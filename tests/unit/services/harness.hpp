// What the services' tests share: a temporary application folder, a backend that
// records the window-bound work instead of showing it, and an application built with
// the services under test whose calls go through the real call gate.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/backend.hpp"

namespace qv::services::testing {

// A new empty folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The window-bound primitives, recorded. Dialogs are answered from `dialog_answers`;
// with none queued, the dialog stays open until answer_dialog is called.
class TestBackend final : public shell::Backend {
 public:
  void dispatch(std::function<void()> fn) override { fn(); }
  int run(shell::Application& app) override;
  shell::WindowHandle* window(std::string_view) override { return nullptr; }
  Result<Unit> create_tray_icon(const shell::TrayIcon&, shell::TrayHandler) override { return Unit{}; }
  void show_dialog(shell::DialogKind kind, const shell::Json& options,
                   std::function<void(Result<shell::Json>)> done) override;
  Result<std::string> read_clipboard_text() override { return clipboard; }
  Result<Unit> write_clipboard_text(std::string_view text) override;
  Result<Unit> notify(std::string_view title, std::string_view body) override;
  Result<Unit> open_url(std::string_view url) override;

  // Answers the dialog that is still open.
  void answer_dialog(Result<shell::Json> result);

  struct ShownDialog {
    shell::DialogKind kind;
    shell::Json options;
  };
  std::vector<ShownDialog> dialogs;
  std::deque<Result<shell::Json>> dialog_answers;
  std::string clipboard;
  std::vector<std::pair<std::string, std::string>> notifications;
  std::vector<std::string> opened;

 private:
  std::function<void(Result<shell::Json>)> open_dialog_;
};

// Every host-service command name the program grants the window "main".
std::vector<std::string> granted_commands();

// An application whose data folder is `data_dir`, with `services` registered under
// their keys, running on `backend` (run returns at once). Calls come from the page of
// the window "main".
std::unique_ptr<shell::Application> make_app(
    const std::filesystem::path& data_dir,
    std::vector<std::pair<std::string, std::unique_ptr<shell::Service>>> services, shell::Backend& backend);

// One call through the gate; the future holds its answer.
std::future<shell::Answer> call_async(shell::Application& app, const std::string& name,
                                      shell::Json args = shell::Json::object());

// One call through the gate, waiting for its answer (a failed answer when none comes
// within a minute, so a broken service fails the test instead of hanging it).
shell::Answer call(shell::Application& app, const std::string& name, shell::Json args = shell::Json::object());

// The answer's value, parsed; for a rejection {"rejected": text}, which no expected
// value equals, so a comparison shows the error.
shell::Json value_of(const shell::Answer& answer);

// Polls `done` every few milliseconds for up to `seconds`; whether it became true.
// For waiting on something asynchronous, never for asserting a duration.
bool eventually(const std::function<bool()>& done, int seconds = 20);

}  // namespace qv::services::testing
