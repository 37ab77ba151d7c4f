#pragma once

// The shell's own small client for the Supervisor's API (the tray, the
// updater's task query): one request per fresh connection, the bearer token
// added, the whole reply in memory.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/verb.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "supervisor/discovery.hpp"

namespace vantrel {

inline constexpr std::chrono::seconds k_request_connect_timeout{5};
inline constexpr std::chrono::seconds k_request_head_timeout{5};
// The callers ask small JSON questions: the body is bounded too.
inline constexpr std::chrono::seconds k_request_body_timeout{10};
inline constexpr size_t k_request_body_limit = 1024 * 1024;

struct SupervisorReply {
  uint16_t status = 0;  // whatever the Supervisor sent, 401 and 500 included
  std::string body;
};

// Sends `method` to "/api/v1" + path (path begins with "/" and may carry a
// query) with exactly the headers host "{host}:{port}" and authorization
// "Bearer {token}" and an empty body. Gives nothing on any failure: a path or
// token that is not valid in HTTP, resolution, connecting (5 s), sending and
// the response head (5 s from sending), the body (1 MiB, 10 s). Never logs.
// A coroutine: the sockets and timers run on `executor`; co_await it from any
// coroutine. Calls share nothing and may run at the same time.
boost::asio::awaitable<std::optional<SupervisorReply>> supervisor_request(
    boost::asio::any_io_executor executor, SupervisorConnection connection,
    boost::beast::http::verb method, std::string path);

// The same on the awaiting coroutine's own executor.
boost::asio::awaitable<std::optional<SupervisorReply>> supervisor_request(
    SupervisorConnection connection, boost::beast::http::verb method, std::string path);

}  // namespace vantrel
