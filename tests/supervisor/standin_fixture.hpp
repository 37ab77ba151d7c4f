#pragma once

// The stand-in Supervisor for integration tests: a fresh home under a
// temporary folder, the checkout layout the Checkout plan looks for, and
// stand-ins started by hand or through SupervisorControl. Everything a test
// starts is stopped when it ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <vector>

#include "supervisor/control.hpp"
#include "supervisor/discovery.hpp"
#include "supervisor/status.hpp"
#include "supervisor/stop.hpp"
#include "temp_dir.hpp"
#include "test_files.hpp"
#include "util/process.hpp"

namespace vantrel::testing {

using namespace std::chrono_literals;

inline fs::path node22() { return VANTREL_NODE22; }
inline fs::path standin_dir() { return fs::path(VANTREL_SOURCE_DIR) / "tools/supervisor-standin"; }


// One raw request to the stand-in's control API (outside /api/v1).
inline nlohmann::json standin_control(const SupervisorConnection& connection, const std::string& target) {
  namespace http = boost::beast::http;
  boost::asio::io_context io;
  boost::beast::tcp_stream stream(io);
  stream.expires_after(30s);
  stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), connection.port));
  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, fmt::format("127.0.0.1:{}", connection.port));
  request.set(http::field::authorization, "Bearer " + connection.token);
  http::write(stream, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  return nlohmann::json::parse(response.body());
}

class StandinTest : public ::testing::Test {
 protected:
  TempDir m_dir;
  fs::path m_home = m_dir.path() / "home";
  std::vector<ChildProcess> m_by_hand;
  std::vector<std::shared_ptr<SupervisorControl>> m_controls;

  void SetUp() override {
    fs::create_directories(m_home);
    // A quick login shell, Node 22 for checkouts, and no developer settings.
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("VANTREL_NODE", node22().c_str(), 1);
    ::unsetenv("VANTREL_REPO_ROOT");
    // A knob an earlier test of this process set must not reach this one's stand-ins.
    ::unsetenv("VANTREL_STANDIN_IGNORE_SIGTERM");
    ::unsetenv("VANTREL_STANDIN_EXIT_DELAY_MS");
  }

  void TearDown() override {
    for (auto& control : m_controls) {
      auto locked = control->lock();
      if (locked->child) {
        (void)locked->child->signal_group(SIGKILL);
        (void)locked->child->wait();
      }
    }
    for (auto& child : m_by_hand) {
      (void)child.signal_group(SIGKILL);
      (void)child.wait();
    }
  }

  // dev-checkout.sh lays out a checkout whose engine is the stand-in.
  fs::path make_checkout(const fs::path& where) {
    SpawnOptions options;
    options.program = "/bin/bash";
    options.args = {(standin_dir() / "dev-checkout.sh").native(), where.native()};
    options.out = ChildOutput::pipe();
    options.err = ChildOutput::pipe();
    auto run = run_captured(options, 60s);
    EXPECT_TRUE(run.ok() && run->status && run->status->exited() && run->status->code() == 0)
        << (run.ok() ? run->err : run.error());
    std::string out = run.ok() ? run->out : "";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  std::shared_ptr<SupervisorControl> control(std::optional<LaunchPlan> plan) {
    auto c = SupervisorControl::create(m_home, std::move(plan));
    m_controls.push_back(c);
    return c;
  }

  // Starts `node <script> serve` as somebody else would, with knobs set.
  ChildProcess& start_by_hand(const fs::path& script,
                              std::vector<std::pair<std::string, std::string>> knobs = {},
                              std::optional<fs::path> home = std::nullopt) {
    SpawnOptions options;
    options.program = node22();
    options.args = {script.native(), "serve"};
    options.set_env = std::move(knobs);
    options.set_env.emplace_back("VANTREL_HOME", home.value_or(m_home).native());
    options.out = ChildOutput::null_device();
    auto child = spawn_process(options);
    EXPECT_TRUE(child.ok()) << child.error();
    m_by_hand.push_back(std::move(*child));
    // The spawn returns once the child has left this program, but the kernel
    // fills in the new program's command line a moment later: until then a
    // scan of /proc would not know it for the engine an earlier run started
    // long ago, which is what it stands for.
    const std::string cmdline = "/proc/" + std::to_string(m_by_hand.back().pid()) + "/cmdline";
    EXPECT_TRUE(eventually([&] { return !read_text(cmdline).empty(); }));
    return m_by_hand.back();
  }

  std::optional<SupervisorConnection> wait_for_discovery() {
    std::optional<SupervisorConnection> connection;
    eventually([&] { return (connection = read_discovery(m_home)).has_value(); });
    return connection;
  }

  SupervisorStatus wait_for_state(SupervisorControl& c, SupervisorState state) {
    SupervisorStatus status;
    eventually([&] {
      status = supervisor_status(c);
      return status.state == state;
    });
    return status;
  }
};

}  // namespace vantrel::testing
