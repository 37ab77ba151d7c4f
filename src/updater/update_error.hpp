#pragma once

// What a failed check or download tells the user. The feed backend reports a
// FeedFailure (its own message plus causes, each cause naming canonical
// phrases such as "dns error" or "connection refused" where they apply);
// update_error_message turns it into the sentence stored in the status.
// Pure functions: no state, no lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class UpdateErrorKind : uint8_t { signature, platform, network, install, other };

std::string_view error_kind_text(UpdateErrorKind kind);

struct UpdateError {
  UpdateErrorKind kind = UpdateErrorKind::other;
  std::string message;

  bool operator==(const UpdateError&) const = default;
};

// The feed backend's classification of its own failure.
enum class FeedFailureKind : uint8_t {
  signature,        // the minisign check refused the package or its signature text
  no_platform,      // the manifest has no entry for this platform
  http_client,      // resolve, connect, TLS, time-out, broken transfer
  download_status,  // the package answered a non-success status
  no_manifest,      // no endpoint gave a valid manifest
  other,
};

struct FeedFailure {
  FeedFailureKind kind = FeedFailureKind::other;
  std::string message;              // the failure's own message
  std::vector<std::string> causes;  // its chain of causes, nearest first
  std::optional<std::string> url;   // the request's address, for http_client failures
};

// The message followed by every cause not already contained in the text so
// far, joined with ": ".
std::string error_chain_text(const FeedFailure& failure);

UpdateError update_error_message(const FeedFailure& failure);

}  // namespace vantrel
