#pragma once

// The embedded web application, served with its security headers.

#include <boost/beast/http/verb.hpp>

#include <optional>
#include <string_view>

#include "context/asset_table.hpp"
#include "server/capabilities.hpp"
#include "server/reply.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

// The asset source over an embedded asset table. The resolver's fallbacks
// give every unknown path the main page.
class EmbeddedAssetSource final : public AssetSource {
 public:
  explicit EmbeddedAssetSource(const AssetTable& table) : m_table(table) {}
  std::optional<Asset> get(std::string_view path) override;

 private:
  const AssetTable& m_table;
};

// GET and HEAD only. The reply to HEAD keeps its body here; the connection
// sends the headers alone, with the length GET would have.
Reply asset_reply(const ServerState& state, boost::beast::http::verb method,
                  std::string_view request_path);

}  // namespace vantrel::server
