/*
 * Builds the state that the updater's tasks share and answers questions about it. Settings are
 * read from disk before the lock is taken and copied into the guarded status under it, both at
 * creation and at each snapshot. An installation ends in settle_install, which wakes whoever
 * blocks in wait_for_install.
 */
#include "updater/updater_state.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vantrel {

UpdaterState::UpdaterState(UpdaterServices services, std::filesystem::path home,
                           std::vector<std::string> endpoints)
    : m_services(std::move(services)), m_home(std::move(home)), m_endpoints(std::move(endpoints)) {
  // Default settings for now, since the constructor reads no files; create_updater_state replaces
  // this status. It reads m_services because the parameter has been moved from.
  m_guarded.status = default_update_status(m_services.running_version, UpdateSettings{});
}

// Call with the lock held, from inside locked(). A flag changed outside it could slip between the
// waiter's test and its sleep, and the wake-up would be lost.
void UpdaterState::settle_install(UpdaterGuarded& guarded) {
  guarded.installing = false;
  m_install_settled.notify_all();
}

bool UpdaterState::wait_for_install(UpdaterTiming::Duration limit) {
  std::unique_lock lock(m_lock);
  // The flag is tested before the first sleep, so an idle updater answers true at once. The wait
  // releases m_lock, which lets the installing task take it to settle.
  return m_install_settled.wait_for(lock, limit, [&] { return !m_guarded.installing; });
}

std::shared_ptr<UpdaterState> create_updater_state(UpdaterServices services,
                                                   std::filesystem::path home,
                                                   std::vector<std::string> endpoints,
                                                   std::optional<std::string> updated_from) {
  // Read here because home is moved into the state on the next line.
  UpdateSettings settings = load_update_settings(home);
  auto state = std::make_shared<UpdaterState>(std::move(services), std::move(home), std::move(endpoints));
  state->locked([&](UpdaterGuarded& g) {
    g.status = default_update_status(state->services().running_version, settings);
    g.status.updated_from = std::move(updated_from);
  });
  return state;
}

UpdateStatus snapshot_update_status(UpdaterState& state) {
  UpdateSettings settings = load_update_settings(state.home());
  return state.locked([&](UpdaterGuarded& g) {
    apply_settings(g.status, settings);
    return g.status;
  });
}

std::string updates_config_line(const UpdateSettings& settings, const std::vector<std::string>& endpoints) {
  std::string checking = settings.check ? fmt::format("checking every {} h", settings.check_hours)
                                        : std::string("automatic checks off");
  return fmt::format("updates: {} channel, {}, signed updates from {}", channel_text(settings.channel),
                     checking, fmt::join(endpoints, ", "));
}

}  // namespace vantrel
