/*
 * Lets a server run in tests without a supervisor, a desktop or real updates. fake_state joins the
 * inert fakes, the caller's assets and a new Session into a ServerState, and adds the update
 * control last. FakeUpdateControl notes the latest call and its thread under a mutex, since the
 * server may call it from a thread other than the test's.
 */
#pragma once

// Stand-ins for the capabilities, recording what the server asked of them.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "server/capabilities.hpp"
#include "server/server_state.hpp"

namespace vantrel::server::testing {

class FakeUpdateControl final : public UpdateControl {
 public:
  nlohmann::json status() override {
    record("status");
    return {{"phase", "idle"}, {"enabled", true}, {"channel", "stable"}};
  }
  nlohmann::json check() override {
    record("check");
    return {{"phase", "checking"}};
  }
  Result<nlohmann::json> install() override {
    record("install");
    // Tests the path where a capability throws, as opposed to the failed Result returned below.
    if (throw_on_install) throw std::runtime_error("install blew up");
    return fail("There is no update to install; check for one first.");
  }
  nlohmann::json cancel() override {
    record("cancel");
    return {{"phase", "available"}};
  }
  Status restart() override {
    record("restart");
    if (restart_error) return fail(*restart_error);
    return {};
  }
  Result<nlohmann::json> settings(std::string_view body) override {
    record("settings");
    // Taken after record() has returned. record() locks the same mutex, and std::mutex is not
    // recursive, so calling it with the lock held would deadlock.
    std::lock_guard lock(m_mutex);
    settings_body = std::string(body);
    if (body == "refuse") return fail("Bad settings: unknown key");
    // Replies with the body's size, so "{}" gives {"saved": 2}. The body "refuse" gives an error,
    // yet it is stored first like any other.
    return nlohmann::json{{"saved", body.size()}};
  }

  std::string last_call() {
    std::lock_guard lock(m_mutex);
    return m_last;
  }
  std::thread::id last_thread() {
    std::lock_guard lock(m_mutex);
    return m_thread;
  }

  // Set by a test to make restart() fail with this text; left empty, restart() succeeds.
  std::optional<std::string> restart_error;
  bool throw_on_install = false;
  std::string settings_body;

 private:
  void record(const char* call) {
    std::lock_guard lock(m_mutex);
    m_last = call;
    m_thread = std::this_thread::get_id();
  }
  std::mutex m_mutex;
  std::string m_last;
  std::thread::id m_thread;
};

class NoUpstream final : public UpstreamSource {
 public:
  std::optional<SupervisorConnection> current() override { return std::nullopt; }
};

class NoAssets final : public AssetSource {
 public:
  std::optional<Asset> get(std::string_view) override { return std::nullopt; }
};

class IdleDesktop final : public DesktopHost {
 public:
  nlohmann::ordered_json supervisor_status() override { return {{"state", "stopped"}}; }
  nlohmann::ordered_json start_supervisor() override { return {{"state", "starting"}}; }
  std::optional<std::string> read_last_state() override { return std::nullopt; }
  Status write_last_state(std::string_view) override { return {}; }
  void clear_last_state() override {}
  bool keep_running() override { return false; }
  // Echoes the requested value with an empty second part and stores nothing, so keep_running()
  // still says false afterwards.
  KeepRunningWrite set_keep_running(bool on) override { return {on, {}}; }
};

// The loopback port the fake states are made for.
inline constexpr uint16_t k_fake_port = 51234;

// A state over the given assets with every capability a fake; the update
// control is left out when `updates` is null.
inline std::shared_ptr<ServerState> fake_state(uint16_t port, std::shared_ptr<AssetSource> assets,
                                               std::shared_ptr<UpdateControl> updates) {
  // The same port goes to the state and to its Session, so the two agree on it.
  auto state = std::make_shared<ServerState>(
      build_server_state(port, std::make_shared<NoUpstream>(), std::move(assets),
                         std::make_shared<IdleDesktop>(), std::make_shared<Session>(port)));
  state->update_control = std::move(updates);
  return state;
}

}  // namespace vantrel::server::testing
