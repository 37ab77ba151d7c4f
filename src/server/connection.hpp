#pragma once

// One HTTP/1.1 connection: requests one after another, each handed to the
// router, until the peer closes, a limit ends it, or a handler takes the
// socket over.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "server/connection_slots.hpp"
#include "server/limits.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

// Runs on the socket's loop, which must be run by one thread: the deadline
// timer, the reads and the cap's close all happen there. `slot` is this
// connection's place among `slots`.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              std::shared_ptr<const ServerState> state,
                                              boost::asio::any_io_executor blocking,
                                              Limits limits,
                                              std::shared_ptr<const ConnectionSlots> slots,
                                              std::shared_ptr<ConnectionSlot> slot);

}  // namespace vantrel::server
