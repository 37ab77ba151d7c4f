#pragma once

// One loopback feed server and one signing key per test program, and a
// backend that trusts both.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "feed_server.hpp"
#include "test_signer.hpp"
#include "updater/feed_backend.hpp"

namespace vantrel::testing_support {

// Stall limits small enough that a silent server is given up on in seconds,
// and wide enough that a loaded machine's slow handshake is not taken for one
// (at one second, a package over the cap timed out before it was refused);
// nothing checks how quickly.
inline FeedLimits fast_limits() {
  FeedLimits limits;
  limits.connect_timeout = std::chrono::seconds(10);
  limits.stall_bytes_per_second = 1;
  limits.stall_time = std::chrono::seconds(5);
  return limits;
}

class FeedFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The loopback feed is reached directly, whatever proxy this machine uses.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"})
      ::unsetenv(name);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    s_server = std::make_unique<FeedServer>();
    s_key = std::make_unique<TestKey>(TestKey::generate());
  }
  static void TearDownTestSuite() { s_server.reset(); }

  static FeedServer& server() { return *s_server; }
  static const TestKey& key() { return *s_key; }

  static FeedBackendOptions options(FeedLimits limits = fast_limits()) {
    FeedBackendOptions o;
    o.running_version = "0.3.18";
    o.trusted_key = key().setting();
    o.require_signed_version = true;
    o.https.limits = limits;
    o.https.test_ca_file = server().ca_file();
    return o;
  }
  static std::shared_ptr<FeedBackend> make_backend(FeedBackendOptions o = options()) {
    auto made = FeedBackend::create(std::move(o));
    if (!made) throw std::runtime_error(made.error());
    return *made;
  }

  // A port on which nothing listens.
  static int closed_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(
        io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
  }

 private:
  static inline std::unique_ptr<FeedServer> s_server;
  static inline std::unique_ptr<TestKey> s_key;
};

// Bytes that look like nothing in particular.
inline std::vector<uint8_t> package_bytes(size_t size, uint8_t seed = 7) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

}  // namespace vantrel::testing_support
