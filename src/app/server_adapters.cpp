#include "app/server_adapters.hpp"

#include <array>
#include <atomic>
#include <memory>

#include "supervisor/control.hpp"
#include "supervisor/discovery_cache.hpp"
#include "supervisor/start.hpp"
#include "supervisor/status.hpp"
#include "updater/update_control.hpp"
#include "window/desktop_settings.hpp"

namespace vantrel {
namespace {

class ShellDesktopHost final : public server::DesktopHost {
 public:
  explicit ShellDesktopHost(std::shared_ptr<SupervisorControl> control)
      : m_control(std::move(control)) {}

  nlohmann::ordered_json supervisor_status() override {
    return vantrel::supervisor_status(*m_control).to_json();
  }
  nlohmann::ordered_json start_supervisor() override {
    return vantrel::start_supervisor(*m_control).to_json();
  }
  std::optional<std::string> read_last_state() override {
    return vantrel::read_last_state(m_control->home());
  }
  Status write_last_state(std::string_view body) override {
    return vantrel::write_last_state(m_control->home(), body);
  }
  void clear_last_state() override { vantrel::clear_last_state(m_control->home()); }
  bool keep_running() override { return vantrel::keep_running(m_control->home()); }
  server::KeepRunningWrite set_keep_running(bool on) override {
    KeepRunningChange change = vantrel::set_keep_running(m_control->home(), on);
    return {change.in_force, std::move(change.error)};
  }

 private:
  std::shared_ptr<SupervisorControl> m_control;
};

// One cache for each thread that asks, made on its first call: each look
// for news is a system call made under the cache's lock, and the server's
// loops would otherwise wait on each other's. A thread keeps its cache, so
// the readings it is told apart by stay its own (the loops' spares rely on
// that). Threads beyond the shards share them, safely, under their locks.
class DiscoverySource final : public server::UpstreamSource {
 public:
  explicit DiscoverySource(std::filesystem::path home) : m_home(std::move(home)) {}
  ~DiscoverySource() override {
    for (auto& shard : m_shards) delete shard.load(std::memory_order_acquire);
  }

  std::optional<server::SupervisorConnection> current() override {
    uint64_t reading = 0;
    auto found = files().current(&reading);
    if (!found) return std::nullopt;
    return server::SupervisorConnection{std::move(found->host), found->port,
                                        std::move(found->token), reading};
  }

 private:
  static constexpr size_t k_shards = 16;

  DiscoveryCache& files() {
    static std::atomic<size_t> threads{0};
    thread_local const size_t slot = threads.fetch_add(1, std::memory_order_relaxed) % k_shards;
    std::atomic<DiscoveryCache*>& shard = m_shards[slot];
    DiscoveryCache* cache = shard.load(std::memory_order_acquire);
    if (cache != nullptr) return *cache;
    auto made = std::make_unique<DiscoveryCache>(m_home);
    if (shard.compare_exchange_strong(cache, made.get(), std::memory_order_acq_rel))
      return *made.release();
    return *cache;  // another thread of this slot made it first
  }

  const std::filesystem::path m_home;
  std::array<std::atomic<DiscoveryCache*>, k_shards> m_shards{};
};

class UpdateControlAdapter final : public server::UpdateControl {
 public:
  explicit UpdateControlAdapter(std::shared_ptr<UpdaterControl> control)
      : m_control(std::move(control)) {}
  nlohmann::json status() override { return m_control->status(); }
  nlohmann::json check() override { return m_control->check(); }
  Result<nlohmann::json> install() override { return m_control->install(); }
  nlohmann::json cancel() override { return m_control->cancel(); }
  Status restart() override { return m_control->restart(); }
  Result<nlohmann::json> settings(std::string_view body) override {
    return m_control->settings(body);
  }

 private:
  std::shared_ptr<UpdaterControl> m_control;
};

}  // namespace

std::shared_ptr<server::DesktopHost> make_desktop_host(std::shared_ptr<SupervisorControl> control) {
  return std::make_shared<ShellDesktopHost>(std::move(control));
}

std::shared_ptr<server::UpstreamSource> make_upstream_source(std::filesystem::path home) {
  return std::make_shared<DiscoverySource>(std::move(home));
}

std::shared_ptr<server::UpdateControl> make_update_control(std::shared_ptr<UpdaterControl> control) {
  return std::make_shared<UpdateControlAdapter>(std::move(control));
}

}  // namespace vantrel
