/*
 * Answers a page request from the asset source: the method is checked before the lookup, and a
 * found asset gets its headers and then its body.
 */
#include "server/asset_reply.hpp"

namespace vantrel::server {

std::optional<Asset> EmbeddedAssetSource::get(std::string_view path) {
  return resolve_asset(m_table, path);
}

Reply asset_reply(const ServerState& state, boost::beast::http::verb method,
                  std::string_view request_path) {
  using boost::beast::http::verb;
  if (method != verb::get && method != verb::head)
    return json_error(405, ErrorCode::method_not_allowed, "Method not allowed");
  std::optional<Asset> asset = state.assets->get(request_path);
  if (!asset) return json_error(404, ErrorCode::not_found, "Not found");

  Reply reply;
  reply.add_header("content-type", asset->mime_type);
  reply.add_header("x-content-type-options", "nosniff");
  reply.add_header("referrer-policy", "no-referrer");
  // A prefix test, so a type with a charset after it still gets the policy.
  if (asset->mime_type.starts_with("text/html")) {
    reply.add_header("cache-control", "no-store");
    reply.add_header("content-security-policy", state.csp);
  }
  // Stored bytes stay encoded here; the connection decodes them in pieces and sends the plain
  // length as content-length.
  if (asset->stored.empty())
    reply.body = std::move(asset->bytes);
  else
    reply.stored = StoredBody{asset->stored, asset->stored_plain_length};
  return reply;
}

}  // namespace vantrel::server
