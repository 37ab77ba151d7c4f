#pragma once

// Preview documents the page shows in a sandboxed frame. An inline frame
// inherits the application's own policy, under which a preview's scripts
// never run, so the page hands the document to the shell and loads it back
// from a URL of its own. The policy sent with it is built here from the
// policy's name alone, never from text of the page. The store keeps only the
// newest documents in memory; any thread.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/reply.hpp"
#include "server/request.hpp"
#include "util/poison_mutex.hpp"
#include "util/result.hpp"

namespace vantrel::server {

struct ServerState;

inline constexpr std::string_view k_preview_path = "/__vantrel/preview";
inline constexpr size_t k_preview_body_limit = 16 * 1024 * 1024;
inline constexpr size_t k_preview_max_documents = 64;
inline constexpr size_t k_preview_max_bytes = 64 * 1024 * 1024;
inline constexpr std::string_view k_preview_refusal =
    "Expected {html, policy: html|html-scripts|design|design-network}";

enum class PreviewPolicy { html, html_scripts, design, design_network };

struct PreviewRequest {
  std::string html;
  PreviewPolicy policy = PreviewPolicy::html;
};

// Fails with k_preview_refusal.
Result<PreviewRequest> parse_preview_request(std::string_view body);

// The frame's directives, then "sandbox allow-scripts" or "sandbox".
std::string preview_content_security_policy(PreviewPolicy policy);

struct PreviewDocument {
  std::string html;
  PreviewPolicy policy;
};

class PreviewStore {
 public:
  explicit PreviewStore(size_t max_documents = k_preview_max_documents,
                        size_t max_bytes = k_preview_max_bytes)
      : m_max_documents(max_documents), m_max_bytes(max_bytes) {}

  // A fresh random id; the oldest documents go until the new one fits both
  // caps.
  std::string add(PreviewRequest request);
  std::shared_ptr<const PreviewDocument> find(std::string_view id) const;

 private:
  struct Entry {
    std::string id;
    std::shared_ptr<const PreviewDocument> document;
  };
  struct Entries {
    std::deque<Entry> entries;  // oldest first
    size_t bytes = 0;
  };

  size_t m_max_documents;
  size_t m_max_bytes;
  mutable PoisonMutex<Entries> m_entries{"preview lock"};
};

// POST "/__vantrel/shell/preview": {"url": "/__vantrel/preview/{id}"}.
boost::asio::awaitable<Reply> preview_post_endpoint(const ServerState& state, Request& request);

// GET of "/__vantrel/preview/{id}".
Reply preview_get_endpoint(const ServerState& state, const RequestHead& head,
                           std::string_view request_path);

}  // namespace vantrel::server
