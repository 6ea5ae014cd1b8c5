// What the services' tests share: the temporary folder and the recording backend of
// tests/support, and an application built with the services under test whose calls go
// through the real call gate.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/backend.hpp"
#include "tests/support/fake_backend.hpp"
#include "tests/support/temp_folder.hpp"

namespace qv::services::testing {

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
