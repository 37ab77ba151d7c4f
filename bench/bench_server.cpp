// The loopback server over the fixture build, for HTTP benchmarks: prints
// "port=<port> cookie=<cookie header value>" and serves until killed.
//
//   vantrel_bench_server [worker threads, default 4]

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "server/asset_reply.hpp"
#include "server/fakes.hpp"
#include "server/listener.hpp"
#include "server/run_server.hpp"

namespace vantrel {
const AssetTable& bench_asset_table();
}

int main(int argc, char** argv) {
  using namespace vantrel::server;
  int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  if (threads < 1) threads = 1;

  auto listener = Listener::bind(0);
  if (!listener.ok()) {
    std::fprintf(stderr, "cannot listen: %s\n", listener.error().c_str());
    return 1;
  }
  uint16_t port = listener->port();
  auto state = testing::fake_state(
      port, std::make_shared<EmbeddedAssetSource>(vantrel::bench_asset_table()),
      std::make_shared<testing::FakeUpdateControl>());

  EventLoops loops(static_cast<unsigned>(threads));
  boost::asio::thread_pool pool(2);
  boost::asio::co_spawn(loops.loop(0), run_server(std::move(*listener), state, pool.get_executor(), loops),
                        boost::asio::detached);
  std::printf("port=%u cookie=%s=%s\n", port, state->session->cookie_name().c_str(),
              state->session->secret().c_str());
  std::fflush(stdout);

  for (;;) ::pause();  // the loops serve until the process is killed
  return 0;
}
