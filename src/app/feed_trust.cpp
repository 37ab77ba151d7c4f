/*
 * Takes the key and the signed-version rule from build constants, with test_ca_file left empty.
 */
#include "app/feed_trust.hpp"

#include "context/build_config.hpp"

namespace vantrel {

FeedTrust feed_trust() {
  return FeedTrust{std::string(build_config::update_pubkey), build_config::require_signed_version,
                   std::nullopt};
}

}  // namespace vantrel
