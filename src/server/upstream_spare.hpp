#pragma once

// One connection to the Supervisor per event loop, opened ahead of the
// request that will use it, so the connect is off that request's path. It
// is still used for one request only and closed after it: opening early is
// not reuse. A spare is dropped when the discovery files name another
// Supervisor, when it has waited longer than `k_spare_life`, and when the
// Supervisor has ended it.

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "server/upstream_headers.hpp"

namespace vantrel::server {

// Well below the time an idle server gives a connection that sends nothing
// (Node's is 60 s).
inline constexpr std::chrono::seconds k_spare_life{15};

// The wait for a spare's first readable moment, asked of the loop when the
// spare was opened: while it is spare a wake means the Supervisor ended it,
// and once it is taken the same wait tells that the answer is there, so the
// request it carries asks the loop for nothing before its answer comes.
class FirstReadable {
 public:
  using Signature = void(boost::system::error_code);
  // From the socket's own wait: once.
  void fired(boost::system::error_code ec);
  bool done() const { return m_done; }
  // Completes when the socket is readable or its wait failed (cancelled,
  // closed). One waiter.
  boost::asio::awaitable<boost::system::error_code> wait();

 private:
  bool m_done = false;
  boost::system::error_code m_ec;
  std::optional<boost::asio::any_completion_handler<Signature>> m_waiter;
};

struct Spare {
  boost::asio::ip::tcp::socket socket;
  std::shared_ptr<FirstReadable> readable;
};

// The spare on `loop` for this Supervisor, if one is ready (its connect may
// still be settling: the first write tells, as for a fresh one); a spare
// for another one is closed. `reading` tells one reading of the discovery
// files from the next; only a spare of the same reading is used. Only an IP
// literal gets spares. Call on the loop's own thread.
std::optional<Spare> take_spare(const boost::asio::any_io_executor& loop,
                                const UpstreamAddress& address, uint64_t reading);

// Opens the next spare for the Supervisor of the last take, if the loop
// has none. Called once a request has gone up, while its answer is being
// prepared (so the connect costs that request nothing), and so that a
// Supervisor slow to accept gets the request's connect before the spare's.
void open_spare(const boost::asio::any_io_executor& loop);

}  // namespace vantrel::server
