/*
 * Starts a complete server in the constructor and stops it in the destructor, so a test needs only
 * an object of this type and its port. The accepting coroutine runs on loop 0, with the thread
 * pool passed in for blocking work. Tests reach the same session and update control that the
 * server uses.
 */
#pragma once

// The real server on an OS-chosen port, run by two worker threads, over the
// fixture build and fake capabilities.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/asset_reply.hpp"
#include "server/fakes.hpp"
#include "server/listener.hpp"
#include "server/run_server.hpp"

namespace vantrel {
const AssetTable& server_fixture_asset_table();
}

namespace vantrel::server::testing {

class TestServer {
 public:
  explicit TestServer(Limits limits = {}, std::shared_ptr<AssetSource> assets = nullptr) {
    Result<Listener> listener = Listener::bind(0);
    // Throws because GoogleTest's ASSERT macros return from the function, which a constructor
    // cannot do.
    if (!listener.ok()) throw std::runtime_error(listener.error());
    // Port and descriptor are read here because the listener is moved into run_server below.
    m_port = listener->port();
    m_listen_fd = listener->fd();
    if (!assets) assets = std::make_shared<EmbeddedAssetSource>(server_fixture_asset_table());
    m_state = fake_state(m_port, std::move(assets), m_updates);
    boost::asio::co_spawn(m_loops.loop(0),
                          run_server(std::move(*listener), m_state, m_pool.get_executor(), m_loops, limits),
                          boost::asio::detached);
  }
  ~TestServer() {
    m_loops.stop();
    // Waits for work already in the pool while the members it may use still exist.
    m_pool.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  uint16_t port() const { return m_port; }
  int listen_fd() const { return m_listen_fd; }
  Session& session() { return *m_state->session; }
  // The "cookie" header value of the shell's own windows.
  std::string cookie() const {
    return m_state->session->cookie_name() + "=" + m_state->session->secret();
  }
  FakeUpdateControl& updates() { return *m_updates; }

 private:
  EventLoops m_loops{2};
  boost::asio::thread_pool m_pool{2};
  std::shared_ptr<FakeUpdateControl> m_updates = std::make_shared<FakeUpdateControl>();
  std::shared_ptr<ServerState> m_state;
  uint16_t m_port = 0;
  int m_listen_fd = -1;
};

}  // namespace vantrel::server::testing
