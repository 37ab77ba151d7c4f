#pragma once

// One HTTP/1.1 connection: requests one after another, each handed to the
// router, until the peer closes, a limit ends it, or a handler takes the
// socket over.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "server/limits.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

// The socket's executor must be a strand: the deadline timer and the reads
// share it.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              std::shared_ptr<const ServerState> state,
                                              boost::asio::any_io_executor blocking,
                                              Limits limits);

}  // namespace vantrel::server
