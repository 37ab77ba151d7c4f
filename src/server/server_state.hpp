#pragma once

// The server's shared state, built once at start-up and read-only once it is
// shared, so it needs no lock.

#include <boost/url/url.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "server/bridge_slots.hpp"
#include "server/capabilities.hpp"
#include "server/limits.hpp"
#include "server/preview.hpp"
#include "server/session.hpp"
#include "util/result.hpp"

namespace vantrel::server {

struct ServerState {
  std::string csp;  // sent with every HTML asset; carries the port
  std::shared_ptr<UpstreamSource> upstream;
  std::shared_ptr<AssetSource> assets;
  std::shared_ptr<DesktopHost> desktop;
  std::shared_ptr<Session> session;
  // The parts that change while shared; each locks itself.
  std::shared_ptr<PreviewStore> previews;
  std::shared_ptr<BridgeSlots> bridges;
  // Optional: an absent one makes its endpoint answer 503.
  std::shared_ptr<Notifier> notifier;
  std::shared_ptr<FileDialogs> dialogs;
  std::shared_ptr<UpdateControl> update_control;
  std::shared_ptr<WindowOpener> window_opener;
  FetchDeadlines task_file_deadlines;
  std::chrono::milliseconds proxy_head_deadline = k_proxy_head_deadline;
};

// The optional capabilities start empty; the caller fills them, then shares.
ServerState build_server_state(uint16_t port, std::shared_ptr<UpstreamSource> upstream,
                               std::shared_ptr<AssetSource> assets,
                               std::shared_ptr<DesktopHost> desktop,
                               std::shared_ptr<Session> session);

std::string content_security_policy(uint16_t port);

// "http://127.0.0.1:{port}/"
Result<boost::urls::url> base_url(uint16_t port);

}  // namespace vantrel::server
