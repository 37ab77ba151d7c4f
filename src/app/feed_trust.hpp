#pragma once

// What this build trusts for its update feed: the signing key of the build
// settings and the system's certificate store. Nothing at run time changes
// it. Its own file so that the shell's test build, which serves its feed
// from 127.0.0.1, links a definition of its own in place of this one.

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

struct FeedTrust {
  std::string key;  // Base64 of the minisign public key file
  bool require_signed_version = true;
  // Set only by the test build: the authority of its loopback feed.
  std::optional<std::filesystem::path> test_ca_file;
};

FeedTrust feed_trust();

}  // namespace vantrel
