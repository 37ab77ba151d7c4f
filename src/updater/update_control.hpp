#pragma once

// The operations the loopback server calls on the updater, in slot order.
// Each is synchronous and short and safe on any thread; the long work runs
// in tasks and threads the operations start and do not wait for. JSON values
// are nlohmann::json, whose objects keep their members sorted.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updater/updater_state.hpp"
#include "util/result.hpp"

namespace vantrel {

class UpdaterControl {
 public:
  virtual ~UpdaterControl() = default;
  virtual nlohmann::json status() = 0;
  virtual nlohmann::json check() = 0;
  virtual Result<nlohmann::json> install() = 0;
  virtual nlohmann::json cancel() = 0;
  virtual Status restart() = 0;
  virtual Result<nlohmann::json> settings(std::string_view body) = 0;
};

// Over the shared UpdaterState of a build with a usable updater configuration.
class EnabledUpdateControl final : public UpdaterControl {
 public:
  explicit EnabledUpdateControl(std::shared_ptr<UpdaterState> state) : m_state(std::move(state)) {}

  nlohmann::json status() override;
  nlohmann::json check() override;
  Result<nlohmann::json> install() override;
  nlohmann::json cancel() override;
  Status restart() override;
  Result<nlohmann::json> settings(std::string_view body) override;

 private:
  std::shared_ptr<UpdaterState> m_state;
};

// Reports updates as off in this build; still reads and saves the settings.
class DisabledUpdateControl final : public UpdaterControl {
 public:
  DisabledUpdateControl(std::string version, std::string reason, std::filesystem::path home)
      : m_version(std::move(version)), m_reason(std::move(reason)), m_home(std::move(home)) {}

  nlohmann::json status() override;
  nlohmann::json check() override { return status(); }
  Result<nlohmann::json> install() override;
  nlohmann::json cancel() override { return status(); }
  Status restart() override;
  Result<nlohmann::json> settings(std::string_view body) override;

 private:
  std::string m_version;
  std::string m_reason;
  std::filesystem::path m_home;
};

}  // namespace vantrel
