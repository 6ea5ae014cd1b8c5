// The assembly of the application shell that the program and the development host
// share: the eight host services registered under their keys in their fixed order, the
// command table and the setup hook. Whoever runs it adds only a backend (and, for the
// development host, its folders).
#pragma once

#include "platform/shell/app.hpp"

namespace qv::app {

// A builder with default settings, the eight services registered in their fixed order
// (the SQL service with the four migrations for "sqlite:quorvanel.db"), the command
// handler `dispatch_command` and the setup hook.
shell::Builder assemble();

}  // namespace qv::app
