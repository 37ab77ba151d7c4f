#pragma once

// A fresh TCP connection to the Supervisor, for one proxied exchange or one
// task-file fetch. Nothing is pooled or reused.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>

#include "server/upstream_headers.hpp"
#include "util/result.hpp"

namespace vantrel::server {

// A Supervisor that does not accept within this time counts as not running.
inline constexpr std::chrono::seconds k_upstream_connect_timeout{5};

// Resolves the host (an IP literal directly, a name through the system
// resolver) and tries the addresses in turn, all within the connect timeout;
// TCP_NODELAY is set unless `no_delay` is false (a request that goes out in
// one write never waits on it). With `settle` false a connect to an IP
// literal is only started: the caller's first write tells how it went, and
// settle_connect waits for one that is still waiting for room in the
// Supervisor's backlog. Runs on the awaiting coroutine's executor.
boost::asio::awaitable<Result<boost::asio::ip::tcp::socket>> connect_upstream(
    const UpstreamAddress& address, bool no_delay = true, bool settle = true);

// A connect to an IP literal, only started (the socket's first write tells
// how it went). Any thread that may touch the executor's reactor.
Result<boost::asio::ip::tcp::socket> start_upstream_connect(
    const boost::asio::any_io_executor& executor, const boost::asio::ip::tcp::endpoint& endpoint,
    bool no_delay);

// Waits, within the connect timeout, for a started connect to finish.
boost::asio::awaitable<Status> settle_connect(boost::asio::ip::tcp::socket& socket);

}  // namespace vantrel::server
