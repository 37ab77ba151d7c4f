/*
 * Gathers the build's constants into one ApplicationContext and finds where packaged resources
 * live. The context takes string copies of the configuration but only points at the asset table,
 * so that table must outlive it. The path helpers report file system errors as false or nothing
 * instead of throwing.
 */
#include "context/application_context.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "context/build_config.hpp"

namespace vantrel {

namespace fs = std::filesystem;

ApplicationContext build_application_context(const AssetTable& assets) {
  namespace cfg = build_config;
  ApplicationContext ctx;
  ctx.configuration.product_name = std::string(cfg::product_name);
  ctx.configuration.version = std::string(cfg::version);
  ctx.configuration.identifier = std::string(cfg::identifier);
  ctx.configuration.frontend_dist = std::string(cfg::frontend_dist);
  for (auto icon : cfg::bundle_icons()) ctx.configuration.bundle_icons.emplace_back(icon);
  ctx.configuration.external_binaries.emplace_back(cfg::external_binary);

  nlohmann::ordered_json updater = nlohmann::ordered_json::object();
  updater["endpoints"] = nlohmann::ordered_json::array();
  // Without an endpoint the array stays present but empty, so readers find the same shape either
  // way.
  if (!cfg::update_endpoint.empty()) updater["endpoints"].push_back(std::string(cfg::update_endpoint));
  updater["pubkey"] = std::string(cfg::update_pubkey);
  updater["requireSignedVersion"] = cfg::require_signed_version;
  updater["windows"] = {{"installMode", std::string(cfg::windows_install_mode)}};
  ctx.configuration.plugins = nlohmann::ordered_json::object();
  ctx.configuration.plugins["updater"] = std::move(updater);

  auto version = SemVer::parse(cfg::version);
  // A malformed build version stops start-up here, before any context is handed out.
  if (!version) throw std::logic_error("the build's version is not a semantic version");
  ctx.package.name = std::string(cfg::product_name);
  ctx.package.version = std::move(*version);
  ctx.package.description = std::string(cfg::description);
  ctx.package.package_name = std::string(cfg::package_name);

  ctx.assets = &assets;
  ctx.default_window_icon = default_window_icon_pixels();
  ctx.permissions = build_permission_tables();
  return ctx;
}

namespace {

bool is_dir(const fs::path& p) {
  // The error_code overload makes a missing or unreadable path plain false instead of an
  // exception.
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

fs::path resource_dir(const fs::path& executable, std::string_view product_name,
                      const char* appdir_env) {
  const fs::path exe_dir = executable.parent_path();
  // Checked first so a build tree wins over installed resources: for build/app/shell, build/app
  // and then build are searched for the cache file, and build/app is returned.
  if (is_file(exe_dir / "CMakeCache.txt") || is_file(exe_dir.parent_path() / "CMakeCache.txt"))
    return exe_dir;
  const fs::path beside = exe_dir / ".." / "lib" / std::string(product_name);
  // Normalising turns /usr/bin/../lib/name into /usr/lib/name.
  if (is_dir(beside)) return beside.lexically_normal();
  // This folder and the final fallback are returned without checking that they exist.
  if (appdir_env != nullptr && *appdir_env != '\0')
    return fs::path(appdir_env) / "usr" / "lib" / std::string(product_name);
  return fs::path("/usr/lib") / std::string(product_name);
}

std::optional<fs::path> current_executable() {
  std::error_code ec;
  // If the running file has been unlinked, Linux appends " (deleted)" to the link's target, so the
  // result need not name an existing file.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

}  // namespace vantrel
