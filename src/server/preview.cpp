/*
 * Takes a preview document from the page by POST, keeps it in memory under a random id, and serves
 * it by GET under that id. The POST path reads the body, parses it into html and a policy, and
 * adds the pair to the store in the server state; the reply carries the URL to load. The GET path
 * finds the document again and builds its security header from the stored policy. Stored documents
 * are immutable and shared, so a reply can go on using one that the store has dropped.
 */
#include "server/preview.hpp"

#include <array>
#include <utility>
#include <vector>

#include "server/server_state.hpp"
#include "server/shell_bodies.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace vantrel::server {
namespace {

using boost::beast::http::verb;

constexpr size_t k_id_bytes = 16;

struct PolicyName {
  std::string_view name;
  PreviewPolicy policy;
};

constexpr std::array<PolicyName, 4> k_policy_names{{
    {"html", PreviewPolicy::html},
    {"html-scripts", PreviewPolicy::html_scripts},
    {"design", PreviewPolicy::design},
    {"design-network", PreviewPolicy::design_network},
}};

// The match is exact and case-sensitive: "design" is found, "Design" yields nothing, which the
// parser turns into a refusal.
std::optional<PreviewPolicy> policy_named(std::string_view name) {
  for (const PolicyName& row : k_policy_names)
    if (row.name == name) return row.policy;
  return std::nullopt;
}

// A failing generator ends the process, so no document is ever stored under a predictable id.
std::string fresh_id() {
  try {
    return random_hex(k_id_bytes);
  } catch (const std::exception&) {
    log_line("OS random number generator");
    std::abort();
  }
}

}  // namespace

Result<PreviewRequest> parse_preview_request(std::string_view body) {
  static constexpr std::array<RecordField, 2> k_fields{{{"html", true}, {"policy", true}}};
  auto slots = read_request_record(body, k_fields, k_fields.size());
  if (!slots.ok()) return fail(std::string(k_preview_refusal));
  // Slots follow the order of k_fields, html first. This one is not const because its string is
  // moved out below, which spares a copy of up to 16 MiB.
  Json& html = *(*slots)[0];
  const Json& policy_name = *(*slots)[1];
  if (!html.is_string() || !policy_name.is_string()) return fail(std::string(k_preview_refusal));
  std::optional<PreviewPolicy> policy = policy_named(policy_name.get_ref<const std::string&>());
  if (!policy) return fail(std::string(k_preview_refusal));
  return PreviewRequest{std::move(html.get_ref<std::string&>()), *policy};
}

std::string preview_content_security_policy(PreviewPolicy policy) {
  const bool design = policy == PreviewPolicy::design || policy == PreviewPolicy::design_network;
  const bool scripts = design || policy == PreviewPolicy::html_scripts;
  // The leading space lets it follow a directive's last source: design_network gives "font-src
  // data: https:; ", the other policies "font-src data:; ".
  const std::string_view web = policy == PreviewPolicy::design_network ? " https:" : "";
  std::string text = "default-src 'none'; ";
  for (std::string_view directive : {"img-src data: blob:", "media-src data: blob:",
                                     "font-src data:", "style-src 'unsafe-inline'"}) {
    text += directive;
    text += web;
    text += "; ";
  }
  text += scripts ? "script-src 'unsafe-inline'; " : "script-src 'none'; ";
  if (design) text += "connect-src 'none'; frame-src 'none'; ";
  // These two do not fall back to default-src, so they must be spelled out.
  text += "base-uri 'none'; form-action 'none'; ";
  // Without allow-same-origin the document gets an opaque origin, so even its running scripts
  // cannot reach the application's storage.
  text += scripts ? "sandbox allow-scripts" : "sandbox";
  return text;
}

std::string PreviewStore::add(PreviewRequest request) {
  auto document = std::make_shared<const PreviewDocument>(
      PreviewDocument{std::move(request.html), request.policy});
  std::string id = fresh_id();
  const size_t size = document->html.size();
  // Dropped documents are freed once the lock is let go.
  std::vector<std::shared_ptr<const PreviewDocument>> dropped;
  // Declared after `dropped` and so destroyed before it, which releases the lock first.
  auto entries = m_entries.lock();
  while (!entries->entries.empty() &&
         (entries->entries.size() >= m_max_documents || entries->bytes + size > m_max_bytes)) {
    Entry& oldest = entries->entries.front();
    // Must precede the move below, which empties the pointer this size is read through.
    entries->bytes -= oldest.document->html.size();
    dropped.push_back(std::move(oldest.document));
    entries->entries.pop_front();
  }
  entries->entries.push_back(Entry{id, std::move(document)});
  entries->bytes += size;
  return id;
}

std::shared_ptr<const PreviewDocument> PreviewStore::find(std::string_view id) const {
  auto entries = m_entries.lock();
  for (const Entry& entry : entries->entries)
    if (entry.id == id) return entry.document;
  return nullptr;
}

boost::asio::awaitable<Reply> preview_post_endpoint(const ServerState& state, Request& request) {
  if (request.head.method() != verb::post)
    co_return json_error(405, ErrorCode::method_not_allowed, "Method not allowed");
  Result<std::string> body = co_await read_body(request.body, k_preview_body_limit);
  if (!body.ok()) co_return json_error(413, ErrorCode::too_large, "A preview is at most 16 MiB");
  Result<PreviewRequest> preview = parse_preview_request(*body);
  if (!preview.ok()) co_return json_error(400, ErrorCode::bad_request, preview.error());
  std::string id = state.previews->add(std::move(*preview));
  co_return json_reply({{"url", std::string(k_preview_path) + "/" + id}});
}

Reply preview_get_endpoint(const ServerState& state, const RequestHead& head,
                           std::string_view request_path) {
  if (head.method() != verb::get)
    return json_error(405, ErrorCode::method_not_allowed, "Method not allowed");
  // Stays null for a path without an id as well as for an unknown or dropped one, so all of them
  // get the same 404.
  std::shared_ptr<const PreviewDocument> document;
  if (request_path.starts_with(k_preview_path) && request_path.size() > k_preview_path.size() &&
      request_path[k_preview_path.size()] == '/')
    document = state.previews->find(request_path.substr(k_preview_path.size() + 1));
  if (!document) return json_error(404, ErrorCode::not_found, "No such preview");
  Reply reply;
  reply.add_header("content-type", "text/html; charset=utf-8");
  reply.add_header("x-content-type-options", "nosniff");
  reply.add_header("referrer-policy", "no-referrer");
  reply.add_header("cache-control", "no-store");
  reply.add_header("content-security-policy", preview_content_security_policy(document->policy));
  reply.body = document->html;
  return reply;
}

}  // namespace vantrel::server
