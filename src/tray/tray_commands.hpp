#pragma once

// What the tray menu's items do. The handler runs on the main thread and
// never waits for the Supervisor: requests go out as tasks of their own.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "tray/tray_backend.hpp"

namespace vantrel {

// Starts a detached task on the asynchronous runtime.
using TraySpawn = std::function<void(std::string_view name, boost::asio::awaitable<void> task)>;

struct TrayCommands {
  std::shared_ptr<TrayBackend> backend;
  std::shared_ptr<TrayActions> actions;
  TraySpawn spawn;
};

// Main thread: carries out the item with this id; unknown ids do nothing.
void on_tray_menu_event(const TrayCommands& commands, std::string_view id);

// path is "/workers/pause" or "/workers/resume".
boost::asio::awaitable<void> send_workers_request(std::shared_ptr<TrayBackend> backend,
                                                  std::string path);

// method is POST (Stop all) or DELETE (Start again) on /killswitch.
boost::asio::awaitable<void> send_killswitch_request(std::shared_ptr<TrayBackend> backend,
                                                     boost::beast::http::verb method);

}  // namespace vantrel
