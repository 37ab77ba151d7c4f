// The loopback server with its reverse proxy, for the proxy benchmarks:
// the Supervisor is found the way the shell finds it, through the discovery
// files of a home directory (supervisor.json and token), on every request.
// Prints "port=<port> cookie=<cookie header value>" and serves until killed.
//
//   vantrel_proxy_bench_server <home directory> [event loops, default 4]

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/server_adapters.hpp"
#include "server/fakes.hpp"
#include "server/listener.hpp"
#include "server/run_server.hpp"

int main(int argc, char** argv) {
  using namespace vantrel::server;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <home directory> [event loops]\n", argv[0]);
    return 2;
  }
  int threads = argc > 2 ? std::atoi(argv[2]) : 4;
  if (threads < 1) threads = 1;

  auto listener = Listener::bind(0);
  if (!listener.ok()) {
    std::fprintf(stderr, "cannot listen: %s\n", listener.error().c_str());
    return 1;
  }
  uint16_t port = listener->port();
  auto state = std::make_shared<ServerState>(build_server_state(
      port, vantrel::make_upstream_source(argv[1]), std::make_shared<testing::NoAssets>(),
      std::make_shared<testing::IdleDesktop>(), std::make_shared<Session>(port)));

  EventLoops loops(static_cast<unsigned>(threads));
  boost::asio::thread_pool pool(2);
  boost::asio::co_spawn(loops.loop(0), run_server(std::move(*listener), state, pool.get_executor(), loops),
                        boost::asio::detached);
  std::printf("port=%u cookie=%s=%s\n", port, state->session->cookie_name().c_str(),
              state->session->secret().c_str());
  std::fflush(stdout);
  for (;;) ::pause();  // the loops serve until the process is killed
}
