#pragma once

// HTTPS GET for the update feed, over libcurl: the system certificate
// store, the proxy variables, at most a few redirects and those https only,
// a size cap and connect and stall limits. There is deliberately no way to
// accept an invalid certificate; tests hand their own authority instead.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "updater/update_error.hpp"

namespace vantrel {

struct FeedLimits {
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  // Slower than this many bytes per second for stall_time aborts the transfer.
  long stall_bytes_per_second = 1024;
  std::chrono::seconds stall_time{60};
  long max_redirects = 5;
  uint64_t manifest_max_bytes = uint64_t{1} << 20;
  uint64_t package_max_bytes = uint64_t{1} << 30;
};

struct HttpsOptions {
  FeedLimits limits;
  std::string user_agent;
  // Tests only: trust this certificate authority instead of the system store.
  std::optional<std::filesystem::path> test_ca_file;
};

// Per received chunk: its length and the announced length (none when the
// reply announced none).
using FetchProgress = std::function<void(uint64_t chunk, std::optional<uint64_t> announced)>;

struct FetchCancelled {};
using FetchOutcome = std::variant<FetchCancelled, std::vector<uint8_t>, FeedFailure>;

// The body of a 2xx answer, at most max_bytes. Failures:
// - http_client with canonical cause phrases ("dns error", "connection
//   refused", "invalid peer certificate", "operation timed out", "proxy
//   error", "connection reset", "connection closed", ...) and the address;
// - download_status for a non-2xx answer;
// - other for an address that is not https.
// A stop request aborts the transfer at once and answers FetchCancelled.
// Blocking; any thread.
FetchOutcome https_get(const HttpsOptions& options, const std::string& url, uint64_t max_bytes,
                       const FetchProgress& progress = {}, std::stop_token stop = {});

// "scheme://host[:port]" of an address, for messages that must not carry
// the whole outside address.
std::string url_origin(std::string_view url);

// "404 Not Found".
std::string status_text(long status);

}  // namespace vantrel
