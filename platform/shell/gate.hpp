// The call gate: decides whether a call may run, from the permission table, the
// calling window and the page's origin, before it reaches a service or the program's
// command table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/call.hpp"
#include "platform/shell/permission_table.hpp"

namespace qv::shell {

// A host-service name "plugin:<service>|<command>" split at the first "|".
struct PluginName {
  std::string service;
  std::string command;
};
std::optional<PluginName> split_plugin_name(std::string_view name);

// The entries of `name` that pass for this origin, or nothing when the call is refused
// (denied, not granted, or no entry matches the origin and labels).
std::optional<std::vector<CommandGrant>> check_command_access(const CommandPermissionTable& table,
                                                              std::string_view name, const CallOrigin& origin);

// "Command {} not allowed by ACL"
std::string not_allowed(std::string_view name);
// "Command {} not found"
std::string not_found(std::string_view name);

// Glob match of a label pattern ("*", "?", "[...]").
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace qv::shell
