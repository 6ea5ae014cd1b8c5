// The compiled-in configuration as the shell receives it: identity, the one window,
// security, build and packaging settings, package information, the default window icon,
// the permission table and the asset table taken over; and the parsers that guard it.
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include "config/web_assets.hpp"

namespace {

using namespace qv;

// Every field is compared with its compiled-in value, so changing the configuration means changing
// these expectations.
TEST(AppContext, IdentityWindowAndSettings) {
  auto built = config::build_app_context(assets::web_assets());
  ASSERT_TRUE(built.ok()) << built.error();
  const shell::ApplicationContext& c = *built;
  EXPECT_EQ(c.config.product_name, "Quorvanel");
  EXPECT_EQ(c.config.version, "1.0.0");
  EXPECT_EQ(c.config.identifier, "com.quorvanel.app");

  ASSERT_EQ(c.config.windows.size(), 1u);
  const shell::WindowSettings& w = c.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Quorvanel");
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.focus);
  EXPECT_FALSE(w.zoom_hotkeys);
  // Comparing vectors pins the order of the effects as well as the set.
  EXPECT_EQ(w.effects, (std::vector<shell::WindowEffect>{shell::WindowEffect::blur_behind, shell::WindowEffect::acrylic}));

  // The content security policy is empty and the asset protocol is off, even though its scope
  // still lists two patterns.
  EXPECT_TRUE(c.config.security.content_security_policy.empty());
  EXPECT_FALSE(c.config.security.asset_protocol);
  EXPECT_EQ(c.config.security.asset_protocol_scope, (std::vector<std::string>{"$APPDATA/**", "$HOME/**"}));
  EXPECT_EQ(c.config.build.dev_url, "http://localhost:1420/");
  EXPECT_EQ(c.config.build.frontend_dist, "../dist");
  EXPECT_TRUE(c.config.packaging.active);
  EXPECT_EQ(c.config.packaging.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png"}));

  EXPECT_EQ(c.package.name, "Quorvanel");
  EXPECT_EQ(c.package.version.major, 1u);
  EXPECT_EQ(c.package.version.minor, 0u);
  EXPECT_EQ(c.package.version.patch, 0u);
  EXPECT_EQ(c.package.authors, "Quorvanel");
  EXPECT_EQ(c.package.description, "A personal AI Second Brain / Thought Companion");
  EXPECT_EQ(c.package.package_name, "quorvanel");

  // The permission count is pinned at 149, so adding or removing a permission must update this
  // number.
  EXPECT_EQ(c.permissions.allowed.size(), 149u);
  // The asset table is taken over whole: the same number of entries as the compiled-in web assets,
  // with /index.html among them.
  EXPECT_EQ(c.assets.entries().size(), assets::web_assets().entries().size());
  EXPECT_TRUE(c.assets.resolve("/index.html").has_value());
}

TEST(AppContext, DefaultWindowIconIsConstant32By32Rgba) {
  // An empty asset table still builds, so the icon does not depend on the assets.
  auto built = config::build_app_context(shell::EmbeddedAssets({}, {}));
  ASSERT_TRUE(built.ok());
  const shell::WindowIcon& icon = built->default_window_icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // 32 by 32 pixels at 4 bytes each gives 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Referred to, not copied: the context points at the compiled-in pixels.
  EXPECT_EQ(icon.rgba.data(), config::window_icon_pixels().data());
  // The monogram tile: opaque in the middle, transparent in the rounded corner.
  auto alpha = [&](int x, int y) { return icon.rgba[std::size_t((y * 32 + x) * 4 + 3)]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(16, 2), 255);
}

TEST(AppContext, SemanticVersions) {
  struct Row {
    std::string text;
    bool ok;
  };
  // Only three dot-separated decimal numbers are accepted, with none empty, no leading zero and
  // digits only.
  for (const Row& row : std::vector<Row>{{"1.0.0", true}, {"10.20.30", true}, {"1.0", false}, {"1.0.0.0", false},
                                         {"01.0.0", false}, {"1.x.0", false}, {"", false}, {"1..0", false}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(config::parse_semantic_version(row.text).ok(), row.ok);
  }
  auto v = config::parse_semantic_version("10.20.30");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->major, 10u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 30u);
}

TEST(AppContext, DevelopmentServerAddresses) {
  struct Row {
    std::string text;
    bool ok;
  };
  // Accepted addresses need an http or https scheme and a non-empty host; a bracketed IPv6 host is
  // allowed with or without a port, while a missing scheme, another scheme, an empty host, port
  // 99999 and a non-numeric port are all refused.
  for (const Row& row : std::vector<Row>{{"http://localhost:1420/", true}, {"https://example.org", true},
                                         {"http://[::1]:80/x", true}, {"http://[::1]/", true}, {"localhost:1420", false},
                                         {"ftp://localhost/", false}, {"http://:1420/", false},
                                         {"http://localhost:99999/", false}, {"http://localhost:x/", false}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(config::check_url(row.text).ok(), row.ok);
  }
}

}  // namespace
