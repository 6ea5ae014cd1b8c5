// The compiled-in application configuration: who the program is, its one window, how
// pages are served and guarded, where the web UI comes from, how it is packaged, its
// default window icon and its permission table, assembled into the shell's
// `ApplicationContext`. Nothing is read from a file, the environment or the command line.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell/context.hpp"

namespace qv::config {

// Identity. The identifier names the user's data folder and must never change.
// cmake/package.cmake reads the text constants and the packaging icons below for the
// Debian package, so each stays on one line of this form.
inline constexpr std::string_view PRODUCT_NAME = "Quorvanel";
inline constexpr std::string_view VERSION_TEXT = "1.0.0";
inline constexpr std::string_view IDENTIFIER = "com.quorvanel.app";

// Package information.
inline constexpr std::string_view PACKAGE_AUTHORS = "Quorvanel";
inline constexpr std::string_view PACKAGE_DESCRIPTION = "A personal AI Second Brain / Thought Companion";
inline constexpr std::string_view PACKAGE_NAME = "quorvanel";

// The one window.
inline constexpr std::string_view MAIN_WINDOW = "main";
inline constexpr std::string_view MAIN_PAGE = "index.html";

// Build settings: the development server (consulted by development tooling only).
inline constexpr std::string_view DEV_SERVER_URL = "http://localhost:1420/";

// Packaging icons and the file-serving scope (kept, without effect: the protocol is off).
inline constexpr std::string_view PACKAGE_ICONS[] = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png"};
inline constexpr std::string_view ASSET_SCOPE[] = {"$APPDATA/**", "$HOME/**"};

// The default window icon: 32 x 32 RGBA, rows from the top, 4,096 bytes of constant data.
inline constexpr int WINDOW_ICON_SIZE = 32;
std::span<const unsigned char> window_icon_pixels();

// Assembles the context, taking over the embedded asset table. Fails only when a
// compiled-in value does not parse (the development server address as a URL, the version
// as a semantic version, a label or scope pattern); the text names the value.
Result<shell::ApplicationContext> build_app_context(shell::EmbeddedAssets assets);

// "MAJOR.MINOR.PATCH" with decimal numbers without leading zeros.
Result<shell::SemanticVersion> parse_semantic_version(std::string_view text);

// Checks an absolute "http" or "https" address: scheme, "://", a host, an optional
// decimal port up to 65535, then nothing or a path beginning with "/".
Result<Unit> check_url(std::string_view text);

}  // namespace qv::config
