#pragma once

// The setup hook: run once on the main thread when the loop is ready. Brings
// up signals, the Supervisor ensure thread, the update control, the loopback
// server, the tray, the heartbeat and the main window, in that order.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/loopback_seam.hpp"
#include "app/startup.hpp"
#include "updater/restart_marker.hpp"
#include "util/result.hpp"

namespace vantrel {

class SupervisorControl;
struct AssetTable;

// What start-up hands on to the event loop and the setup hook.
struct ShellStart {
  std::filesystem::path home;
  std::shared_ptr<SupervisorControl> control;
  UpdaterConfig updater_config;
  std::string version;
  std::shared_ptr<UpdaterCell> updater_cell;
  std::optional<RestartMarker> restart_marker;
};

struct SetupInputs : ShellStart {
  const AssetTable* assets = nullptr;
  std::unique_ptr<LoopbackServer> server;
  // Reopens the remembered detached windows; runs once the main window's
  // one-time link has been redeemed, so every window already has the cookie.
  std::function<void()> restore_windows;
};

// "http://127.0.0.1:{port}/"
std::string loopback_base_url(uint16_t port);

// A failure is fatal for the process (status 101).
Status setup_app(SetupInputs& inputs);

}  // namespace vantrel
