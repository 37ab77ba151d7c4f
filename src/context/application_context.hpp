#pragma once

// The constant data the shell carries from its build: identity, version,
// the updater's settings, the default window icon, the permission tables and
// the embedded web application. Built once at start-up, read-only after.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/asset_table.hpp"
#include "context/permissions.hpp"
#include "util/semver.hpp"

namespace vantrel {

struct BuildConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::vector<std::string> external_binaries;
  // Plug-in name to settings; only "updater" exists.
  nlohmann::ordered_json plugins;
};

struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct BuildInfo {
  std::string_view commit;    // short hash, zeros outside git
  std::string_view built_at;  // ISO 8601 UTC
  std::string_view target;    // target triple
};

inline constexpr int k_window_icon_size = 32;

struct ApplicationContext {
  BuildConfiguration configuration;
  const AssetTable* assets = nullptr;
  std::span<const unsigned char> default_window_icon;  // 32x32 RGBA, row-major
  PackageIdentity package;
  PermissionTables permissions;
};

ApplicationContext build_application_context(const AssetTable& assets);

BuildInfo build_info();

// The 32x32 RGBA default window icon (4,096 bytes of constant data).
std::span<const unsigned char> default_window_icon_pixels();

// Where packaged resources (the shipped engine script) live:
// <exe dir>/../lib/<product> when it exists; else $APPDIR/usr/lib/<product>
// inside an AppImage; else /usr/lib/<product>. A binary running from its
// CMake build tree (CMakeCache.txt beside it or one level up) uses its own
// folder.
std::filesystem::path resource_dir(const std::filesystem::path& executable,
                                   std::string_view product_name,
                                   const char* appdir_env);

// The running executable (/proc/self/exe), or nothing.
std::optional<std::filesystem::path> current_executable();

}  // namespace vantrel
