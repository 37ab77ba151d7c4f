#pragma once

// The release manifest of the update feed:
//   {"version": "0.3.19", "notes": "...", "pub_date": "2025-01-02T03:04:05Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of the .minisig>"}}}
// and the decision between no newer release, a release, and no package for
// this platform.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "updater/update_backend.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"

namespace vantrel {

inline constexpr std::string_view k_feed_platform = "linux-x86_64";

struct PlatformPackage {
  std::string url;
  std::string signature;
};

struct ReleaseManifest {
  std::string version;  // as written; parses as a semantic version
  std::optional<std::string> notes;
  std::optional<int64_t> published_at;  // seconds since the Unix epoch
  std::optional<PlatformPackage> package;  // the entry for this platform
};

// Strict JSON: repeated keys or trailing text refuse the manifest; unknown
// keys are ignored, and so are the entries of other platforms.
Result<ReleaseManifest> parse_release_manifest(std::string_view bytes);

// RFC 3339 date and time ("2025-01-02T03:04:05.5+01:00"), whole seconds.
Result<int64_t> parse_rfc3339_seconds(std::string_view text);

// No newer release unless the manifest's version has higher precedence than
// the running one; a newer release without a package for this platform is a
// no_platform failure.
CheckOutcome release_for(const ReleaseManifest& manifest, const SemVer& running,
                         std::string_view running_text);

}  // namespace vantrel
