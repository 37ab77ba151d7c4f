#pragma once

// The feed backend: our own updater behind UpdateBackend. It reads the
// release manifest from the endpoints in order, downloads the package over
// HTTPS, verifies its minisign signature against the build's key, installs
// it over the running AppImage and restarts into it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "updater/feed_http.hpp"
#include "updater/feed_minisign.hpp"
#include "updater/update_backend.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"

namespace vantrel {

struct FeedBackendOptions {
  std::string running_version;
  // build_config::update_pubkey: Base64 of the minisign public key file.
  std::string trusted_key;
  // build_config::require_signed_version: the trusted comment must name the
  // release's version.
  bool require_signed_version = true;
  // The APPIMAGE variable as read at start; without it the shell cannot
  // update itself.
  std::optional<std::filesystem::path> appimage;
  HttpsOptions https;
  // Replaces the process by the installed program; app/ runs its exit
  // sequence first and then calls exec_program. Unset: exec at once.
  std::function<void(const std::filesystem::path& program)> restart;
};

class FeedBackend final : public UpdateBackend {
 public:
  // Fails when the trusted key or the running version does not parse.
  static Result<std::shared_ptr<FeedBackend>> create(FeedBackendOptions options);

  CheckOutcome check(const std::vector<std::string>& urls) override;
  DownloadOutcome download(const ReleaseRecord& release, const DownloadProgress& progress,
                           std::stop_token cancel) override;
  Status install(const ReleaseRecord& release, std::span<const uint8_t> package) override;
  void restart() override;

  // The program a restart starts: the AppImage when the shell runs from one,
  // else this executable.
  std::optional<std::filesystem::path> restart_program() const;

 private:
  FeedBackend(FeedBackendOptions options, MinisignKey key, SemVer running);

  FeedBackendOptions m_options;
  MinisignKey m_key;
  SemVer m_running;
};

}  // namespace vantrel
