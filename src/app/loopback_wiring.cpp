/*
 * Brings up the loopback server in a fixed order: listener, session, server state, desktop
 * capabilities, then the serving loops. The port is known only once the listener is open, and the
 * session, the base address and the state are all built from it. The session is shared between the
 * state and this object, so links made later belong to the session the server checks.
 */
#include "app/loopback_seam.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include "app/desktop_capabilities.hpp"
#include "app/server_adapters.hpp"
#include "context/asset_table.hpp"
#include "platform/runtime.hpp"
#include "server/asset_reply.hpp"
#include "server/event_loops.hpp"
#include "server/listener.hpp"
#include "server/run_server.hpp"
#include "server/server_state.hpp"
#include "server/session.hpp"

namespace vantrel {
namespace {

class ShellServer final : public LoopbackServer {
 public:
  Result<uint16_t> start(const ServerWiring& wiring) override {
    auto listener = server::open_listener(wiring.home);
    if (!listener) return std::move(listener).take_error();
    const uint16_t port = listener->port();
    // Parsed from a string that outlives the call; the view points into it.
    const std::string base_text = fmt::format("http://127.0.0.1:{}/", port);
    auto base = boost::urls::parse_absolute_uri(base_text);
    if (!base) return fail(base.error().message());
    m_session = std::make_shared<server::Session>(port);
    // Without assets in the wiring, the table embedded in the program is served.
    const AssetTable& assets = wiring.assets ? *wiring.assets : embedded_asset_table();
    auto state = std::make_shared<server::ServerState>(server::build_server_state(
        port, make_upstream_source(wiring.home), std::make_shared<server::EmbeddedAssetSource>(assets),
        make_desktop_host(wiring.control), m_session));
    if (wiring.update_control) state->update_control = make_update_control(wiring.update_control);
    // The state must be complete before it is moved into spawn_server below, where requests begin
    // to use it.
    install_desktop_capabilities(*state, wiring.home, base_text);
    platform::Runtime& runtime = platform::Runtime::get();
    // Leaked on purpose, like the runtime: the loops outlive every static
    // destructor.
    static server::EventLoops* loops = new server::EventLoops(server::EventLoops::default_count());
    server::spawn_server(*loops, std::move(*listener), std::move(state),
                         runtime.blocking_pool().get_executor(), *base);
    return port;
  }

  // Empty until start has got as far as creating the session, so a start that failed to open its
  // listener yields no link.
  std::string new_session_link() override {
    return m_session ? server::new_session_link(*m_session) : std::string{};
  }

 private:
  std::shared_ptr<server::Session> m_session;
};

}  // namespace

std::unique_ptr<LoopbackServer> make_loopback_server() { return std::make_unique<ShellServer>(); }

}  // namespace vantrel
