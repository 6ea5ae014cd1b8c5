// Permission look-up for the call gate.
#include "platform/shell/gate.hpp"

#include <fnmatch.h>

namespace qv::shell {

// Only names starting "plugin:" split: "plugin:fs|read" gives service "fs" and command "read";
// "plugin:fs" with no bar gives an empty command.
std::optional<PluginName> split_plugin_name(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  std::size_t bar = name.find('|');
  if (bar == std::string_view::npos) return PluginName{std::string(name), ""};
  return PluginName{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

// Both are copied into strings because fnmatch needs null-terminated text; with flags 0, "*" also
// matches "/" and a leading ".".
bool label_matches(std::string_view pattern, std::string_view label) {
  return fnmatch(std::string(pattern).c_str(), std::string(label).c_str(), 0) == 0;
}

namespace {

// A local grant accepts only local pages, and a remote grant only remote pages whose url its
// pattern matches.
bool origin_matches(const GrantOrigin& grant, const CallOrigin& origin) {
  if (grant.local) return origin.local;
  return !origin.local && label_matches(grant.remote_url_pattern, origin.url);
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  for (const auto& p : patterns)
    if (label_matches(p, label)) return true;
  return false;
}

}  // namespace

std::optional<std::vector<CommandGrant>> check_command_access(const CommandPermissionTable& table,
                                                              std::string_view name, const CallOrigin& origin) {
  const std::string key(name);
  // A denied entry refuses the call even when the same name is also allowed.
  if (table.denied.contains(key)) return std::nullopt;
  auto it = table.allowed.find(key);
  if (it == table.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> passed;
  for (const CommandGrant& grant : it->second) {
    if (!origin_matches(grant.origin, origin)) continue;
    // Matching either the web view label or the window label is enough.
    if (any_matches(grant.webview_labels, origin.webview_label) || any_matches(grant.window_labels, origin.window_label))
      passed.push_back(grant);
  }
  // No passing entry is a refusal, not an empty grant list.
  if (passed.empty()) return std::nullopt;
  return passed;
}

std::string not_allowed(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }
std::string not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace qv::shell
