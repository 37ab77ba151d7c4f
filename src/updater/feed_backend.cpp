/*
 * Checks for, downloads and installs updates from a list of HTTPS endpoints. create validates the
 * trusted key and the running version up front, so a backend exists only with both parsed. check
 * turns a manifest into an outcome, download fetches the package and verifies its signature,
 * install hands the bytes to the AppImage installer, and restart starts the program anew.
 */
#include "updater/feed_backend.hpp"

#include <fmt/format.h>

#include <string_view>

#include "updater/feed_install.hpp"
#include "updater/feed_manifest.hpp"
#include "updater/feed_restart.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

FeedFailure signature_failure(std::string message) {
  return FeedFailure{FeedFailureKind::signature, std::move(message), {}, {}};
}

}  // namespace

Result<std::shared_ptr<FeedBackend>> FeedBackend::create(FeedBackendOptions options) {
  auto key = parse_minisign_key(options.trusted_key);
  if (!key) return std::move(key).take_error();
  auto running = SemVer::parse(options.running_version);
  if (!running)
    return fail(fmt::format("the running version {} does not parse: {}", options.running_version,
                            running.error()));
  // Fills in a default only when the caller set none; it must happen before options is moved into
  // the backend.
  if (options.https.user_agent.empty())
    options.https.user_agent = fmt::format("vantrel-desktop/{}", options.running_version);
  return std::shared_ptr<FeedBackend>(new FeedBackend(std::move(options), *key, std::move(*running)));
}

FeedBackend::FeedBackend(FeedBackendOptions options, MinisignKey key, SemVer running)
    : m_options(std::move(options)), m_key(key), m_running(std::move(running)) {}

// Tries the endpoints in order and stops at the first manifest that parses. Later endpoints are
// then not asked, whatever release_for makes of that manifest.
CheckOutcome FeedBackend::check(const std::vector<std::string>& urls) {
  if (urls.empty()) return FeedFailure{FeedFailureKind::other, "no update endpoint is configured", {}, {}};
  // The first endpoint with a valid manifest answers; a transport failure is
  // reported over "no valid manifest" because it says more about the cause.
  std::optional<FeedFailure> transport;
  for (const auto& url : urls) {
    auto fetched = https_get(m_options.https, url, m_options.https.limits.manifest_max_bytes);
    if (auto* failure = std::get_if<FeedFailure>(&fetched)) {
      debug_fmt("updates: {} gave no manifest: {}", url_origin(url), error_chain_text(*failure));
      // Moved out only after the log line above has used it. With several transport failures the
      // last one is reported.
      if (failure->kind == FeedFailureKind::http_client) transport = std::move(*failure);
      continue;
    }
    auto* body = std::get_if<std::vector<uint8_t>>(&fetched);
    // Neither a failure nor a body means the fetch was cancelled; the next endpoint is tried.
    if (body == nullptr) continue;
    // The view points into fetched, which lives until the end of this loop pass.
    auto manifest = parse_release_manifest(
        std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    if (!manifest) {
      debug_fmt("updates: {} gave no valid manifest: {}", url_origin(url), manifest.error());
      continue;
    }
    return release_for(*manifest, m_running, m_options.running_version);
  }
  // Reached when no endpoint gave a valid manifest. If one had a transport failure and another
  // sent bad JSON, the transport failure is returned.
  if (transport) return std::move(*transport);
  return FeedFailure{FeedFailureKind::no_manifest, "Could not fetch a valid release JSON from the remote", {}, {}};
}

// Works from cheap to costly: parse the signature, compare key ids, fetch, then verify. The bytes
// become a Package only after verification succeeds, so every other path returns a failure or a
// cancellation.
DownloadOutcome FeedBackend::download(const ReleaseRecord& release, const DownloadProgress& progress,
                                      std::stop_token cancel) {
  // A signature that cannot be used refuses the release before any byte of
  // the package is fetched.
  auto signature = parse_minisign_signature(release.signature);
  if (!signature) return signature_failure(signature.error());
  // The key id only tells which key was used, which allows a clear message; the proof is
  // verify_minisign below.
  if (signature->key_id != m_key.key_id)
    return signature_failure(fmt::format("the package was signed with key {}, not with the trusted key {}",
                                         key_id_text(signature->key_id), key_id_text(m_key.key_id)));

  auto fetched = https_get(m_options.https, release.download_url,
                           m_options.https.limits.package_max_bytes, progress, cancel);
  if (std::holds_alternative<FetchCancelled>(fetched)) return DownloadCancelled{};
  if (auto* failure = std::get_if<FeedFailure>(&fetched)) return std::move(*failure);
  auto& package = std::get<std::vector<uint8_t>>(fetched);

  // Stays empty unless the options demand a signed version; then the release's version is handed
  // to the verification. The view borrows from release, which outlives the call.
  std::optional<std::string_view> version;
  if (m_options.require_signed_version) version = release.version;
  if (auto verified = verify_minisign(m_key, *signature, package, version); !verified)
    return signature_failure(verified.error());
  return Package(std::move(package));
}

// Looks at no signature itself; it expects the bytes that download has already verified.
Status FeedBackend::install(const ReleaseRecord&, std::span<const uint8_t> package) {
  return install_appimage(m_options.appimage, package);
}

// The AppImage path comes first because inside a running AppImage /proc/self/exe names the program
// in the temporary mount, not the image file. An unreadable link gives nothing.
std::optional<std::filesystem::path> FeedBackend::restart_program() const {
  if (m_options.appimage && !m_options.appimage->empty()) return m_options.appimage;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return self;
}

void FeedBackend::restart() {
  auto program = restart_program();
  if (!program) {
    log_line("updates: cannot restart: this program's path is unknown");
    return;
  }
  // A configured restart function replaces the exec entirely and receives only the path, so the
  // arguments are not gathered for it.
  if (m_options.restart) {
    m_options.restart(*program);
    return;
  }
  auto args = current_arguments();
  if (!args) {
    log_fmt("updates: cannot restart: {}", args.error());
    return;
  }
  // A successful exec replaces this process and does not return, so getting past this line means
  // failure and the error can be read without a check.
  auto started = exec_program(*program, *args);
  log_fmt("updates: cannot restart: {}", started.error());
}

}  // namespace vantrel
