/*
 * Adapts the free functions for discovery and Supervisor requests to the TrayBackend interface for
 * one fixed home directory. Only the discovery needs the home; request() works from the connection
 * its caller passes in.
 */
#include "tray/supervisor_tray_backend.hpp"

#include <utility>

namespace vantrel {

namespace {

class SupervisorTrayBackend final : public TrayBackend {
 public:
  explicit SupervisorTrayBackend(std::filesystem::path home) : m_home(std::move(home)) {}

  std::optional<SupervisorConnection> read_discovery() override {
    // Qualified, because the plain name would find this member function, which takes no argument.
    return vantrel::read_discovery(m_home);
  }

  boost::asio::awaitable<std::optional<SupervisorReply>> request(
      const SupervisorConnection& connection, boost::beast::http::verb method,
      std::string path) override {
    return supervisor_request(connection, method, std::move(path));
  }

 private:
  const std::filesystem::path m_home;
};

}  // namespace

std::shared_ptr<TrayBackend> supervisor_tray_backend(std::filesystem::path home) {
  return std::make_shared<SupervisorTrayBackend>(std::move(home));
}

}  // namespace vantrel
