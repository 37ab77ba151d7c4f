/*
 * Puts together the state that connections share, along with two texts derived from the port: the
 * content security policy and the server's own base URL.
 */
#include "server/server_state.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

namespace vantrel::server {

std::string content_security_policy(uint16_t port) {
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
      "data: blob:; font-src 'self' data:; connect-src 'self' ws://127.0.0.1:{}; object-src "
      "'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
      port);
}

ServerState build_server_state(uint16_t port, std::shared_ptr<UpstreamSource> upstream,
                               std::shared_ptr<AssetSource> assets,
                               std::shared_ptr<DesktopHost> desktop,
                               std::shared_ptr<Session> session) {
  ServerState state;
  state.csp = content_security_policy(port);
  state.upstream = std::move(upstream);
  state.assets = std::move(assets);
  state.desktop = std::move(desktop);
  state.session = std::move(session);
  state.previews = std::make_shared<PreviewStore>();
  state.bridges = std::make_shared<BridgeSlots>(k_max_bridges);
  return state;
}

Result<boost::urls::url> base_url(uint16_t port) {
  const std::string text = fmt::format("http://127.0.0.1:{}/", port);
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return fail(parsed.error().message());
  // The parse result is only a view into text, so it is copied into an owning url before text goes
  // out of scope.
  return boost::urls::url(*parsed);
}

}  // namespace vantrel::server
