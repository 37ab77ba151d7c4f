#pragma once

// What the tray needs from the rest of the shell, behind seams so app/ wires
// in Supervisor control and the windows, and tests use fakes.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/verb.hpp>

#include "supervisor/discovery.hpp"
#include "supervisor/request.hpp"
#include "tray/tray_state.hpp"

namespace vantrel {

// The Supervisor side, bound to one home directory. Any thread.
class TrayBackend {
 public:
  virtual ~TrayBackend() = default;

  // read_discovery(home), afresh at every call: nothing when no Supervisor runs.
  virtual std::optional<SupervisorConnection> read_discovery() = 0;

  // supervisor_request: one request on a fresh connection with its own
  // deadlines; path is under "/api/v1". Nothing on any failure.
  virtual boost::asio::awaitable<std::optional<SupervisorReply>> request(
      const SupervisorConnection& connection, boost::beast::http::verb method,
      std::string path) = 0;
};

// The shell side.
class TrayActions {
 public:
  virtual ~TrayActions() = default;

  // Main thread: shows, unminimises and focuses the main window, then moves
  // its page to route when one is given.
  virtual void show_main_window(std::optional<std::string> route) = 0;

  // Main thread: sets app_quitting, then asks the application to exit with 0.
  virtual void quit() = 0;

  // Any thread, and must not wait for the main thread: the poll reads it every
  // cycle. Dark when there is no main window.
  virtual TrayTheme main_window_theme() = 0;
};

}  // namespace vantrel
