/*
 * Checks what the program knows about itself when it starts: its identity and configuration, the
 * window icon, the native commands open to pages, the resource folder and the build details. The
 * context is built from the fixture's asset table, so no web build is needed. The resource folder
 * is worked out from the executable's path and an optional mount folder, tried on a small tree in
 * a temporary directory.
 */
#include "context/application_context.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.hpp"

namespace vantrel {

// Declared before the unnamed namespace opens, since a declaration inside it would name a separate
// function without a definition.
const AssetTable& fixture_asset_table();

namespace {

namespace fs = std::filesystem;

TEST(ApplicationContext, CarriesTheBuildIdentity) {
  auto ctx = build_application_context(fixture_asset_table());
  EXPECT_EQ(ctx.configuration.product_name, "Vantrel");
  EXPECT_EQ(ctx.package.version.text(), "0.3.18");
  EXPECT_EQ(ctx.package.package_name, "vantrel-desktop");
  EXPECT_NE(ctx.package.description.find("M4"), std::string::npos);
  EXPECT_EQ(ctx.configuration.frontend_dist, "../dist");
  EXPECT_EQ(ctx.configuration.bundle_icons.size(), 5u);
  EXPECT_EQ(ctx.configuration.external_binaries, std::vector<std::string>{"binaries/vantrel-node"});
  // 32 x 32 pixels of four bytes each, 4,096 bytes in all.
  EXPECT_EQ(ctx.default_window_icon.size(), 32u * 32u * 4u);
  // The context keeps the address of the caller's table, not a copy, so the table must outlive it.
  EXPECT_EQ(ctx.assets, &fixture_asset_table());
}

TEST(ApplicationContext, UpdaterEntryKeepsItsKeyOrder) {
  auto ctx = build_application_context(fixture_asset_table());
  const auto& updater = ctx.configuration.plugins.at("updater");
  std::vector<std::string> keys;
  for (auto it = updater.begin(); it != updater.end(); ++it) keys.push_back(it.key());
  // Compared as a sequence, so a changed order fails even with the same four keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "requireSignedVersion", "windows"}));
  EXPECT_EQ(updater.at("requireSignedVersion"), true);
  EXPECT_EQ(updater.at("windows").at("installMode"), "passive");
}

TEST(ApplicationContext, IconHasATransparentMarginAndAnOpaqueTile) {
  auto px = default_window_icon_pixels();
  // Alpha is the last of a pixel's four bytes, rows first: pixel (16, 16) has it at (16 * 32 + 16)
  // * 4 + 3 = 2,115.
  auto alpha = [&](int x, int y) { return px[static_cast<size_t>((y * 32 + x) * 4 + 3)]; };
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(alpha(i, 0), 0);
    EXPECT_EQ(alpha(0, i), 0);
    EXPECT_EQ(alpha(31, i), 0);
  }
  EXPECT_EQ(alpha(16, 16), 255);
}

TEST(Permissions, NoPageReachesANativeCommand) {
  // The loopback addresses get no exception, not even for the window labelled main.
  auto tables = build_permission_tables();
  for (const char* url : {"http://127.0.0.1:4321/", "http://localhost/", "https://example.com/"})
    for (const char* command : {"plugin:window|title", "plugin:app|version", "plugin:opener|open_url"})
      EXPECT_FALSE(allow_native_command(tables, url, "main", command)) << url << " " << command;
}

TEST(ResourceDir, PrefersTheBuildTreeThenLibBesideThenAppImage) {
  TempDir tmp;
  auto root = tmp.path();
  fs::create_directories(root / "bin");
  fs::create_directories(root / "opt" / "bin");
  fs::create_directories(root / "opt" / "lib" / "Vantrel");
  fs::create_directories(root / "build" / "src");
  // An empty file will do: its presence one level above the executable's folder marks a build
  // tree, and that folder itself is then the answer.
  std::ofstream(root / "build" / "CMakeCache.txt") << "";

  EXPECT_EQ(resource_dir(root / "opt" / "bin" / "vantrel-desktop", "Vantrel", nullptr),
            root / "opt" / "lib" / "Vantrel");
  EXPECT_EQ(resource_dir(root / "build" / "src" / "vantrel-desktop", "Vantrel", nullptr),
            root / "build" / "src");
  // Nothing lies in a lib folder beside this bin, so the mount folder becomes the prefix. An empty
  // mount leaves the plain /usr/lib path.
  EXPECT_EQ(resource_dir(root / "bin" / "vantrel-desktop", "Vantrel", "/tmp/.mount_x"),
            fs::path("/tmp/.mount_x/usr/lib/Vantrel"));
  EXPECT_EQ(resource_dir(root / "bin" / "vantrel-desktop", "Vantrel", ""), fs::path("/usr/lib/Vantrel"));
}

TEST(BuildInfo, IsFilledIn) {
  auto info = build_info();
  EXPECT_GE(info.commit.size(), 7u);
  EXPECT_EQ(info.built_at.size(), 20u);  // 2026-01-02T03:04:05Z
  EXPECT_NE(info.target.find("linux"), std::string_view::npos);
}

}  // namespace
}  // namespace vantrel
