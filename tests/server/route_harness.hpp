#pragma once

// Runs raw request bytes through the parser and the router, without a
// socket: what the connection would hand over, minus the wire.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/router.hpp"

namespace vantrel::server::testing {

class RouteHarness {
 public:
  Reply route(std::shared_ptr<const ServerState> state, std::string_view raw) {
    namespace http = boost::beast::http;
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    // Bodies are limited by the handlers that read them, as on the wire.
    parser.body_limit(boost::none);
    boost::beast::error_code ec;
    while (!ec && !parser.is_done() && !raw.empty())
      raw.remove_prefix(parser.put(boost::asio::buffer(raw.data(), raw.size()), ec));
    if (ec || !parser.is_done()) throw std::runtime_error("incomplete test request: " + ec.message());
    BufferedBody body(parser.get().body());
    Request request{parser.get(), body, m_pool.get_executor(), nullptr};
    auto done = boost::asio::co_spawn(m_io, route_request(std::move(state), request),
                                      boost::asio::use_future);
    m_io.restart();
    m_io.run();
    return done.get();
  }

 private:
  boost::asio::io_context m_io;
  boost::asio::thread_pool m_pool{2};
};

}  // namespace vantrel::server::testing
