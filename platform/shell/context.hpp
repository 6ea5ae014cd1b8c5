// The application context: the compiled-in configuration, package information, default
// window icon, permission table and embedded assets, built once at start-up and
// read-only afterwards. The shell keeps it for the life of the process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/assets.hpp"
#include "platform/shell/permission_table.hpp"

namespace qv::shell {

enum class WindowEffect { blur_behind, acrylic };

struct WindowSettings {
  std::string label;
  std::string page;  // path of the page in the embedded assets
  std::string title;
  double width = 800, height = 600;          // inner size, logical pixels
  double min_width = 0, min_height = 0;      // 0: no minimum
  bool center = false;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
  std::vector<WindowEffect> effects;         // the first one the platform offers applies
  // Web view settings that differ between platforms' shells.
  bool zoom_hotkeys = false;
  bool devtools = false;
  bool drag_and_drop = true;                 // the shell handles files dropped on the window
};

struct SecuritySettings {
  std::string content_security_policy;       // empty: none is added
  bool asset_protocol = false;               // serving files from disk by path
  std::vector<std::string> asset_protocol_scope;
};

struct BuildSettings {
  std::string dev_url;
  std::string frontend_dist;
};

struct PackagingSettings {
  bool active = true;
  std::vector<std::string> icons;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  BuildSettings build;
  PackagingSettings packaging;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
};

struct PackageInformation {
  std::string_view name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// 32 x 32 RGBA, rows from the top.
struct WindowIcon {
  std::span<const unsigned char> rgba;
  int width = 0, height = 0;
};

struct ApplicationContext {
  AppConfiguration config;
  PackageInformation package;
  WindowIcon default_window_icon;
  CommandPermissionTable permissions;
  EmbeddedAssets assets{{}, {}};
};

}  // namespace qv::shell
