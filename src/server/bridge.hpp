#pragma once

// The event stream after its 101: bytes copied both ways between the page's
// socket and the Supervisor's until both directions end or one fails.

#include <boost/asio/awaitable.hpp>

#include "server/bridge_slots.hpp"
#include "server/request.hpp"

namespace vantrel::server {

// Each side's `already_read` bytes (read past the handshake) go to the other
// side first. An end of reading on one side shuts down writing on the other;
// the other direction keeps going. Both sockets are closed at the end. Runs
// as a task of its own, on the page socket's executor; never logs. There is
// no deadline: an open event stream may stay quiet for as long as it likes.
// `ticket` is given back when both sockets are closed.
boost::asio::awaitable<void> bridge_upgraded(Upgrade client, Upgrade supervisor,
                                             BridgeTicket ticket = {});

}  // namespace vantrel::server
