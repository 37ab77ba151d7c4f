#pragma once

// Whether the connected Supervisor still answers. A stopped or wedged engine
// keeps its port and its discovery files, so the files alone say "running"
// while every request hangs; a short question now and then tells the two apart.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>

#include "supervisor/control.hpp"
#include "supervisor/discovery.hpp"

namespace vantrel {

inline constexpr std::chrono::seconds k_health_interval{2};
// The engine answers its health question at once; a busy one still well
// within this.
inline constexpr std::chrono::seconds k_health_deadline{3};

// Asks GET /api/v1/health and gives whether any reply (whatever its status)
// arrived within `deadline`. A coroutine on `executor`; never throws.
boost::asio::awaitable<bool> supervisor_answers(boost::asio::any_io_executor executor,
                                                SupervisorConnection connection,
                                                std::chrono::milliseconds deadline);

// Every `interval`, asks the Supervisor that the discovery files name and
// records the verdict in `control` for the status. Runs for the program's life
// on an Asio worker.
boost::asio::awaitable<void> supervisor_health_loop(std::shared_ptr<SupervisorControl> control,
                                                    std::chrono::milliseconds interval = k_health_interval,
                                                    std::chrono::milliseconds deadline = k_health_deadline);

}  // namespace vantrel
