#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vantrel::server {

// A coroutine's completion token that hands back the error with the result
// instead of throwing it: the server's loops test every error where it comes.
inline constexpr auto use_tuple = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace vantrel::server
