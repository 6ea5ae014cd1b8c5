// What the services' tests share: the temporary folder, the recording backend and the
// calls of tests/support, and an application built with the services under test whose
// calls go through the real call gate.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/backend.hpp"
#include "tests/support/calls.hpp"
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

}  // namespace qv::services::testing
