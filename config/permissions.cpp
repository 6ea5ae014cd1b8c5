// The grant list and the permission definitions it reaches, and the expansion of both
// into the table. Read top to bottom, the definitions are the whole statement of what
// the page may ask of the host.
#include "config/permissions.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace qv::config {
namespace {

using Names = std::vector<std::string_view>;

// One published permission or permission set under a service's key. A set names its
// members: a full identifier ("core:path:default") or a name under the same key. A
// definition that allows no command and has no members carries (empty) scope values for
// its whole service.
struct Definition {
  // The key is the part of an identifier before its last colon (for example "core:window"); the
  // name is the part after it.
  std::string_view key;
  std::string_view name;
  Names allow;
  // A member without a colon is looked up under its own definition's key, so "deny-default" inside
  // "fs" means "fs:deny-default".
  Names members = {};
};

// The window queries of the window service's default set: every granted window command
// except center, close, hide, set_focus and show.
const Names WINDOW_QUERIES = {
    "activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
    "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
    "title"};

// Searched linearly by key and name, and the first match wins, so a later duplicate pair would
// never be reached.
const Definition DEFINITIONS[] = {
    // The built-in services' default sets, reached through "core:default".
    {"core", "default", {},
     {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
      "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
      "core:tray:default"}},
    {"core:app", "default",
     {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener",
      "supports_multiple_windows"}},
    {"core:event", "default", {"listen", "unlisten", "emit", "emit_to"}},
    {"core:event", "allow-emit", {"emit"}},
    {"core:event", "allow-listen", {"listen"}},
    {"core:window", "default", WINDOW_QUERIES},
    {"core:window", "allow-center", {"center"}},
    {"core:window", "allow-close", {"close"}},
    {"core:window", "allow-hide", {"hide"}},
    {"core:window", "allow-set-focus", {"set_focus"}},
    {"core:window", "allow-show", {"show"}},
    {"core:webview", "default", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"core:image", "default", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"core:resources", "default", {"close"}},
    {"core:menu", "default",
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
      "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
      "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
    {"core:tray", "default",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
    {"core:path", "default",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},

    // The registered host services.
    {"clipboard-manager", "allow-read-text", {"read_text"}},
    {"clipboard-manager", "allow-write-text", {"write_text"}},
    {"dialog", "default", {"message", "save", "open"}},
    {"dialog", "allow-open", {"open"}},
    {"dialog", "allow-save", {"save"}},
    {"dialog", "allow-message", {"message"}},
    {"dialog", "allow-ask", {"message"}},
    {"dialog", "allow-confirm", {"message"}},
    {"fs", "default",
     {"mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next",
      "exists"},
     {"deny-default"}},
    {"fs", "deny-default", {}, {"deny-webview-data-linux", "deny-webview-data-windows"}},
    {"fs", "deny-webview-data-linux", {}},
    {"fs", "deny-webview-data-windows", {}},
    {"fs", "allow-read-file", {"read_file"}},
    {"fs", "allow-write-file", {"write_file", "open", "write"}},
    {"fs", "allow-exists", {"exists"}},
    {"fs", "allow-mkdir", {"mkdir"}},
    {"global-shortcut", "allow-register", {"register"}},
    {"global-shortcut", "allow-unregister", {"unregister"}},
    {"notification", "default",
     {"is_permission_granted", "request_permission", "notify", "register_action_types", "register_listener",
      "cancel", "get_pending", "remove_active", "get_active", "check_permissions", "show", "batch",
      "list_channels", "delete_channel", "create_channel", "permission_state"}},
    {"notification", "allow-notify", {"notify"}},
    {"notification", "allow-request-permission", {"request_permission"}},
    {"notification", "allow-is-permission-granted", {"is_permission_granted"}},
    {"shell", "default", {"open"}},
    {"shell", "allow-open", {"open"}},
    {"sql", "default", {"close", "load", "select"}},
    {"sql", "allow-execute", {"execute"}},
    {"sql", "allow-select", {"select"}},
    {"store", "default",
     {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save",
      "set", "values"}},
};

// The grant list: the program's own pages, in the windows of GRANTED_WINDOWS, may use
// what these identifiers allow.
constexpr std::string_view GRANTS[] = {
    "core:default",
    "core:event:default",
    "core:event:allow-emit",
    "core:event:allow-listen",
    "core:window:default",
    "core:window:allow-center",
    "core:window:allow-close",
    "core:window:allow-hide",
    "core:window:allow-set-focus",
    "core:window:allow-show",
    "clipboard-manager:allow-read-text",
    "clipboard-manager:allow-write-text",
    "dialog:default",
    "dialog:allow-open",
    "dialog:allow-save",
    "dialog:allow-message",
    "dialog:allow-ask",
    "fs:default",
    "fs:allow-read-file",
    "fs:allow-write-file",
    "fs:allow-exists",
    "fs:allow-mkdir",
    "global-shortcut:allow-register",
    "global-shortcut:allow-unregister",
    "notification:default",
    "notification:allow-notify",
    "notification:allow-request-permission",
    "notification:allow-is-permission-granted",
    "shell:default",
    "shell:allow-open",
    "sql:default",
    "sql:allow-execute",
    "sql:allow-select",
    "store:default",
};

// A null return becomes expand's "unknown permission" failure.
const Definition* find_definition(std::string_view key, std::string_view name) {
  for (const Definition& d : DEFINITIONS)
    if (d.key == key && d.name == name) return &d;
  return nullptr;
}

// The service a key names in command names: "core:app" is "app", "sql" is "sql".
std::string_view service_of(std::string_view key) {
  // "core:window" becomes "window", so its commands are named "plugin:window|…"; keys without the
  // prefix pass through unchanged.
  constexpr std::string_view core = "core:";
  return key.starts_with(core) ? key.substr(core.size()) : key;
}

// The table is filled by one pass of expansions. Each command entry gets its own copy of this
// grant.
struct Expansion {
  shell::CommandPermissionTable table;
  shell::CommandGrant grant;  // the one shape every entry has
};

// Resolves an identifier, expands its members depth first, then appends one grant copy for each
// allowed command. Nesting deeper than 16 fails, so a set reaching itself cannot recurse forever.
// A command reached more than once gets one entry per path: "plugin:event|emit" gets three,
// through "core:default", "core:event:default" and "core:event:allow-emit".
Result<Unit> expand(std::string_view identifier, std::string_view within_key, Expansion& out, int depth) {
  if (depth > 16) return fail("permission set nesting too deep at " + std::string(identifier));
  std::string_view key = within_key;
  std::string_view name = identifier;
  // For "core:window:allow-show", the key becomes "core:window" and the name "allow-show". Without
  // a colon, the identifier is a name under within_key.
  if (std::size_t colon = identifier.rfind(':'); colon != std::string_view::npos) {
    key = identifier.substr(0, colon);
    name = identifier.substr(colon + 1);
  }
  const Definition* d = find_definition(key, name);
  if (!d) return fail("unknown permission " + std::string(key) + ":" + std::string(name));
  for (std::string_view member : d->members) {
    auto ok = expand(member, key, out, depth + 1);
    // The first failing member stops the expansion of this set and of every set above it.
    if (!ok) return ok;
  }
  const std::string service(service_of(key));
  for (std::string_view command : d->allow)
    out.table.allowed["plugin:" + service + "|" + std::string(command)].push_back(out.grant);
  // A definition with neither commands nor members only makes sure its service has a scope entry.
  // An entry that already exists is left unchanged. "fs:default" reaches this through
  // "deny-default" and the two "deny-webview-data" sets.
  if (d->allow.empty() && d->members.empty()) out.table.service_scopes.try_emplace(service);
  return Unit{};
}

}  // namespace

// Checks only that escapes and bracket classes are complete; "*", "?" and all other characters are
// accepted as they are. "[]a]" is valid because the leading "]" is a member, while "[!]" fails:
// after "!" and a member "]", no closing bracket is left.
bool valid_glob(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      // The escaped character is skipped whatever it is; a backslash as the last character fails.
      if (++i == pattern.size()) return false;
    } else if (pattern[i] == '[') {
      std::size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
      if (j < pattern.size() && pattern[j] == ']') ++j;  // a leading "]" is a member
      while (j < pattern.size() && pattern[j] != ']') ++j;
      if (j == pattern.size()) return false;
      i = j;
    }
  }
  return true;
}

// Builds the single grant first, then expands each entry of GRANTS with an empty key, so every
// entry must be fully qualified. The first invalid label or unknown permission aborts the whole
// table.
Result<shell::CommandPermissionTable> build_permission_table() {
  Expansion out;
  for (std::string_view label : GRANTED_WINDOWS) {
    if (!valid_glob(label)) return fail("invalid window label pattern: " + std::string(label));
    out.grant.window_labels.emplace_back(label);
  }
  // std::unique removes only adjacent duplicates, so the labels are sorted first.
  std::sort(out.grant.window_labels.begin(), out.grant.window_labels.end());
  out.grant.window_labels.erase(std::unique(out.grant.window_labels.begin(), out.grant.window_labels.end()),
                                out.grant.window_labels.end());
  // Set before expansion, because expand copies out.grant into each entry as it goes.
  out.grant.origin = shell::GrantOrigin{true, {}};
  for (std::string_view identifier : GRANTS) {
    auto ok = expand(identifier, {}, out, 0);
    if (!ok) return fail(ok.error());
  }
  out.table.own_commands_checked = false;  // the program declares no permissions for its own commands
  return std::move(out.table);
}

}  // namespace qv::config
