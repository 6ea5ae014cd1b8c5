// The command permission table's data: which host-service commands a page may call,
// from which windows and origins. The table itself is compiled-in configuration; the
// call gate (gate.hpp) reads it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::shell {

// Where a granted call may come from: the program's own pages, or remote pages whose
// address a URL pattern accepts.
struct GrantOrigin {
  bool local = true;
  std::string remote_url_pattern;  // only for remote grants
};

struct CommandGrant {
  GrantOrigin origin;
  std::vector<std::string> window_labels;   // glob patterns, sorted, no duplicates
  std::vector<std::string> webview_labels;  // glob patterns
  std::optional<std::uint64_t> scope;       // key into the numbered scopes
};

struct PermissionScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct CommandPermissionTable {
  std::map<std::string, std::vector<CommandGrant>> allowed;  // full names, byte order
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<std::uint64_t, PermissionScope> numbered_scopes;
  std::map<std::string, PermissionScope> service_scopes;
  bool own_commands_checked = false;
};

}  // namespace qv::shell
