#pragma once

// A socket this server opened or accepted itself, with SOCK_NONBLOCK and
// never duplicated, handed to Asio as what it is. Asio assumes the worst of
// an adopted descriptor: that it may block (so it asks the kernel to make it
// non-blocking before the first wait) and that a copy of it may live on
// (so it takes it out of the loop's epoll set before the close). Both cost
// a system call per upstream connection, that is per proxied request.

#include <boost/asio/ip/tcp.hpp>

namespace vantrel::server {

// Assigns `fd`, which must be non-blocking and this process's only handle
// to the socket. On failure the descriptor is still the caller's.
boost::system::error_code assign_own_socket(boost::asio::ip::tcp::socket& socket,
                                            const boost::asio::ip::tcp& protocol, int fd);

}  // namespace vantrel::server
