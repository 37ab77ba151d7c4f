// Fuzzes the update feed's release manifest: whatever the feed sends, the
// reader answers a manifest whose version parses, or an error, and the
// decision over it never fails.

#include <cstdint>
#include <string_view>
#include <variant>

#include "updater/feed_manifest.hpp"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Result<ReleaseManifest> manifest = parse_release_manifest(input);
  if (!manifest.ok()) {
    check(!manifest.error().empty());
    return 0;
  }
  check(SemVer::parse(manifest->version).ok());
  if (manifest->package) check(!manifest->package->url.empty());
  for (std::string_view running : {"0.0.1", "0.3.19", "99.0.0-rc.1"}) {
    CheckOutcome outcome = release_for(*manifest, SemVer::parse(running).value(), running);
    check(outcome.index() < std::variant_size_v<CheckOutcome>);
  }
  (void)parse_rfc3339_seconds(input);
  return 0;
}
