#pragma once

// The stand-in Supervisor for the tray's integration tests: started in a
// fresh home with its knobs, its recorded requests read back, killed at the end.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "supervisor/discovery.hpp"
#include "temp_dir.hpp"
#include "util/process.hpp"

namespace vantrel::test {

using namespace std::chrono_literals;

class Standin {
 public:
  explicit Standin(const fs::path& home, std::vector<std::pair<std::string, std::string>> knobs = {}) {
    SpawnOptions options;
    options.program = VANTREL_NODE22;
    options.args = {(fs::path(VANTREL_SOURCE_DIR) / "tools/supervisor-standin/standin.mjs").native(),
                    "serve"};
    options.set_env = std::move(knobs);
    options.set_env.emplace_back("VANTREL_HOME", home.native());
    auto child = spawn_process(options);
    if (!child) throw std::runtime_error("cannot start the stand-in: " + child.error());
    m_child.emplace(std::move(*child));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The assignment keeps the connection that ends the loop. Files left by an earlier run could
    // satisfy it at once, so the home must be fresh.
    while (!(m_connection = read_discovery(home)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    if (!m_connection) {
      stop();  // no destructor runs for a constructor that throws
      throw std::runtime_error("the stand-in wrote no discovery files");
    }
  }

  ~Standin() { stop(); }

  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  const SupervisorConnection& connection() const { return *m_connection; }

  // "METHOD target" of every API request the stand-in saw, then forgets them.
  std::vector<std::string> take_requests() {
    // Fetching and clearing are separate calls, so call this when no request is under way; one
    // landing between them would be cleared unseen.
    const nlohmann::json seen = control(boost::beast::http::verb::get);
    control(boost::beast::http::verb::delete_);
    std::vector<std::string> out;
    for (const auto& r : seen.at("requests")) {
      // Stays empty when the header is absent, so such a request fails the comparison below.
      std::string auth;
      for (const auto& h : r.at("headers")) {
        if (h.at(0) == "authorization") auth = h.at(1).get<std::string>();
      }
      EXPECT_EQ(auth, "Bearer " + m_connection->token);
      out.push_back(r.at("method").get<std::string>() + " " + r.at("target").get<std::string>());
    }
    return out;
  }

 private:
  void stop() {
    (void)m_child->signal_group(SIGKILL);
    (void)m_child->wait();
  }

  // Makes one blocking exchange on its own connection. The reply to DELETE is ignored by the
  // caller but must still be valid JSON, or parse throws.
  nlohmann::json control(boost::beast::http::verb method) {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.expires_after(30s);
    stream.connect({boost::asio::ip::make_address("127.0.0.1"), m_connection->port});
    // 11 stands for HTTP/1.1, which requires the Host header set below.
    http::request<http::empty_body> request{method, "/__standin/requests", 11};
    request.set(http::field::host, fmt::format("127.0.0.1:{}", m_connection->port));
    request.set(http::field::authorization, "Bearer " + m_connection->token);
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Limits the reply to 1 MiB; a longer body makes the read throw.
    parser.body_limit(1 << 20);
    http::read(stream, buffer, parser);
    return nlohmann::json::parse(parser.get().body());
  }

  std::optional<ChildProcess> m_child;
  // Empty only while the constructor runs, which throws if it stays so; later uses dereference it
  // unchecked.
  std::optional<SupervisorConnection> m_connection;
};

}  // namespace vantrel::test
