#pragma once

// The feed backend: checks the signed release feed, downloads and verifies a
// package, installs it and restarts into it. The state machine drives it
// through this interface; every call is blocking and runs on the blocking
// pool (install_update also on the main thread at exit), never under
// "updates lock".

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "updater/update_error.hpp"
#include "util/result.hpp"

namespace vantrel {

// A release the feed offers, kept until a check reports no newer release.
struct ReleaseRecord {
  std::string version;
  std::string current_version;  // the running version it was compared with
  std::optional<std::string> notes;
  std::optional<int64_t> published_at;  // seconds since the Unix epoch
  std::string download_url;
  std::string signature;

  bool operator==(const ReleaseRecord&) const = default;
};

struct NoNewerRelease {};
using CheckOutcome = std::variant<NoNewerRelease, ReleaseRecord, FeedFailure>;

using Package = std::vector<uint8_t>;
struct DownloadCancelled {};
using DownloadOutcome = std::variant<DownloadCancelled, Package, FeedFailure>;

// Called once per received chunk, on the downloading thread: the chunk's
// length and the length the server announced (none when it announced none).
using DownloadProgress = std::function<void(uint64_t chunk, std::optional<uint64_t> announced)>;

class UpdateBackend {
 public:
  virtual ~UpdateBackend() = default;

  // urls: the endpoint templates with the channel filled in, in order; all https.
  virtual CheckOutcome check(const std::vector<std::string>& urls) = 0;

  // Answers the package only after its signature verified against the
  // build's key. A stop request on `cancel` aborts the transfer and answers
  // DownloadCancelled.
  virtual DownloadOutcome download(const ReleaseRecord& release, const DownloadProgress& progress,
                                   std::stop_token cancel) = 0;

  // The error is the failure's own message, without its causes.
  virtual Status install(const ReleaseRecord& release, std::span<const uint8_t> package) = 0;

  // Ends this process so that the installed version starts in its place.
  virtual void restart() = 0;
};

}  // namespace vantrel
