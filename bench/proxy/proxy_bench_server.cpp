// The loopback server with its reverse proxy pointed at an upstream, for
// the proxy benchmark: prints "port=<port> cookie=<cookie header value>"
// and serves until killed.
//
//   vantrel_proxy_bench_server <upstream port> [worker threads, default 4]

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "server/fakes.hpp"
#include "server/listener.hpp"
#include "server/run_server.hpp"

namespace {

class FixedUpstream final : public vantrel::server::UpstreamSource {
 public:
  explicit FixedUpstream(uint16_t port) : m_port(port) {}
  std::optional<vantrel::server::SupervisorConnection> current() override {
    return vantrel::server::SupervisorConnection{"127.0.0.1", m_port, "bench-token"};
  }

 private:
  uint16_t m_port;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel::server;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <upstream port> [threads]\n", argv[0]);
    return 2;
  }
  auto upstream_port = static_cast<uint16_t>(std::atoi(argv[1]));
  int threads = argc > 2 ? std::atoi(argv[2]) : 4;
  if (threads < 1) threads = 1;

  auto listener = Listener::bind(0);
  if (!listener.ok()) {
    std::fprintf(stderr, "cannot listen: %s\n", listener.error().c_str());
    return 1;
  }
  uint16_t port = listener->port();
  auto state = std::make_shared<ServerState>(build_server_state(
      port, std::make_shared<FixedUpstream>(upstream_port), std::make_shared<testing::NoAssets>(),
      std::make_shared<testing::IdleDesktop>(), std::make_shared<Session>(port)));

  boost::asio::io_context io(threads);
  boost::asio::thread_pool pool(2);
  boost::asio::co_spawn(io, run_server(std::move(*listener), state, pool.get_executor()),
                        boost::asio::detached);
  std::printf("port=%u cookie=%s=%s\n", port, state->session->cookie_name().c_str(),
              state->session->secret().c_str());
  std::fflush(stdout);

  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) workers.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& w : workers) w.join();
  return 0;
}
