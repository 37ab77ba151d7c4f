#pragma once

// The loopback server as the setup hook drives it: bind, build the session
// and the server state over the shell's capabilities, serve, and hand out
// one-time links for the windows.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace vantrel {

class SupervisorControl;
class UpdaterControl;
struct AssetTable;

struct ServerWiring {
  std::filesystem::path home;
  const AssetTable* assets = nullptr;
  std::shared_ptr<SupervisorControl> control;
  std::shared_ptr<UpdaterControl> update_control;
};

class LoopbackServer {
 public:
  virtual ~LoopbackServer() = default;
  // Main thread: binds 127.0.0.1, builds the session and the server state,
  // spawns the server on the runtime and logs "serving the UI on {}". The
  // bound port, or why it failed.
  virtual Result<uint16_t> start(const ServerWiring& wiring) = 0;
  // Any thread, after start: a fresh one-time link ("/__vantrel/session?nonce=..."),
  // replacing any pending one.
  virtual std::string new_session_link() = 0;
};

std::unique_ptr<LoopbackServer> make_loopback_server();

}  // namespace vantrel
