// Assembly of the application context, in the order the configuration is read: identity,
// window, security, build, packaging, the asset table, package information, permissions.
#include "config/app_context.hpp"

#include <array>
#include <charconv>

#include "config/permissions.hpp"

namespace qv::config {
namespace {

// The pixel bytes come from the included data file. The static_assert ties the array's 4,096 bytes
// to 32 × 32 × 4 RGBA, so a size change on either side fails compilation.
constexpr std::array<unsigned char, 4096> WINDOW_ICON = {
#include "config/window_icon_pixels.inc"
};
static_assert(WINDOW_ICON.size() == WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4);

// Label, page and title come from the identity constants. The window opens at 1200 × 800, centred,
// and cannot be made smaller than 900 × 600.
shell::WindowSettings main_window() {
  shell::WindowSettings w;
  w.label = MAIN_WINDOW;
  w.page = MAIN_PAGE;
  w.title = PRODUCT_NAME;
  w.width = 1200;
  w.height = 800;
  w.min_width = 900;
  w.min_height = 600;
  w.center = true;
  // Passed over where the platform offers neither, as on this one.
  w.effects = {shell::WindowEffect::blur_behind, shell::WindowEffect::acrylic};
  return w;
}

// Accepts only plain decimal digits that fit in 64 bits, with no leading zero: "0" gives 0, while
// "07", "", "1a" and an overflowing number fail. `whole` is used only to name the full version in
// the error.
Result<std::uint64_t> decimal(std::string_view part, std::string_view whole) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || error != std::errc() || end != part.data() + part.size() || (part.size() > 1 && part[0] == '0'))
    return fail("invalid version " + std::string(whole) + ": '" + std::string(part) + "' is not a version number");
  return value;
}

}  // namespace

std::span<const unsigned char> window_icon_pixels() { return WINDOW_ICON; }

Result<shell::SemanticVersion> parse_semantic_version(std::string_view text) {
  std::uint64_t parts[3];
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = i < 2 ? rest.find('.') : rest.size();
    if (dot == std::string_view::npos) return fail("invalid version " + std::string(text) + ": expected MAJOR.MINOR.PATCH");
    auto n = decimal(rest.substr(0, dot), text);
    if (!n) return fail(n.error());
    parts[i] = *n;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view();
  }
  return shell::SemanticVersion{parts[0], parts[1], parts[2]};
}

// Checks the scheme, a non-empty host and an optional port; the rest after the authority is not
// examined here. The authority ends at the first "/" or at the end of the text.
Result<Unit> check_url(std::string_view text) {
  const std::string whole(text);
  std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return fail("invalid URL " + whole + ": no scheme");
  std::string_view scheme = text.substr(0, scheme_end);
  if (scheme != "http" && scheme != "https") return fail("invalid URL " + whole + ": unsupported scheme");
  std::string_view rest = text.substr(scheme_end + 3);
  std::string_view authority = rest.substr(0, rest.find('/'));
  // A port follows the last ":" unless that lies inside a bracketed IPv6 address.
  std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.back() == ']') colon = std::string_view::npos;
  std::string_view host = authority.substr(0, colon);
  if (host.empty()) return fail("invalid URL " + whole + ": empty host");
  if (authority.size() != host.size()) {
    std::string_view port = authority.substr(host.size() + 1);
    unsigned value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value > 65535)
      return fail("invalid URL " + whole + ": invalid port number");
  }
  return Unit{};
}

// Validates the compiled-in values in configuration order and returns the first failure. The asset
// scope patterns are checked with valid_glob even though the asset protocol is switched off.
Result<shell::ApplicationContext> build_app_context(shell::EmbeddedAssets assets) {
  shell::AppConfiguration config;
  config.product_name = PRODUCT_NAME;
  config.version = VERSION_TEXT;
  config.identifier = IDENTIFIER;
  config.windows.push_back(main_window());

  for (std::string_view pattern : ASSET_SCOPE) {
    if (!valid_glob(pattern)) return fail("invalid scope pattern: " + std::string(pattern));
    config.security.asset_protocol_scope.emplace_back(pattern);
  }
  config.security.content_security_policy.clear();  // none: inline scripts and web fonts load
  // Asset protocol off: the scope patterns stored above have no effect.
  config.security.asset_protocol = false;

  auto dev_url = check_url(DEV_SERVER_URL);
  if (!dev_url) return fail(dev_url.error());
  config.build.dev_url = DEV_SERVER_URL;
  config.build.frontend_dist = QV_FRONTEND_DIST;

  config.packaging.active = true;
  for (std::string_view icon : PACKAGE_ICONS) config.packaging.icons.emplace_back(icon);

  // The same version text is parsed into numbers for the package information; config.version keeps
  // the text.
  auto version = parse_semantic_version(VERSION_TEXT);
  if (!version) return fail(version.error());

  auto permissions = build_permission_table();
  if (!permissions) return fail(permissions.error());

  shell::ApplicationContext context;
  context.config = std::move(config);
  context.package = shell::PackageInformation{PRODUCT_NAME, *version, PACKAGE_AUTHORS, PACKAGE_DESCRIPTION,
                                              PACKAGE_NAME};
  // The icon points at the constant pixel array, with 32 as both width and height.
  context.default_window_icon = shell::WindowIcon{WINDOW_ICON, WINDOW_ICON_SIZE, WINDOW_ICON_SIZE};
  context.permissions = std::move(permissions).value();
  context.assets = assets;
  return context;
}

}  // namespace qv::config
