#pragma once

// Limits of the loopback server. The web application is the only client, so
// these are generous for it and tight for anything that lingers.

#include <chrono>
#include <cstddef>

namespace vantrel::server {

struct Limits {
  size_t max_request_head = 16 * 1024;
  // A request head must arrive whole within this time of its first byte
  // (or of the accept).
  std::chrono::milliseconds head_timeout = std::chrono::seconds(30);
  // ...and within this time of the accept (or of its first byte on a
  // keep-alive connection) while more than half of `max_connections` are
  // open.
  std::chrono::milliseconds loaded_head_timeout = std::chrono::seconds(10);
  // An idle keep-alive connection is closed after this.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(120);
  // A reply the peer does not take within this time ends the connection.
  std::chrono::milliseconds write_timeout = std::chrono::seconds(60);
  // Open connections on all loops together. At the cap the oldest ones that
  // hold no request are closed to admit new ones; further accepts wait only
  // while every open connection holds a request.
  size_t max_connections = 512;
  // A connection whose peer keeps this many requests queued ahead of the
  // replies it has not read may be closed by the cap even mid-request.
  size_t max_pipelined = 16;
  // After an early reply the unread rest is drained for a moment, so the
  // reply is not lost to a reset.
  std::chrono::milliseconds linger_timeout = std::chrono::seconds(2);
  size_t linger_bytes = 256 * 1024;
};

// A forwarded request's answer head must come within this of the request
// having gone up. A stopped engine takes connections and never answers, and
// each such wait holds one of the few connections the page has to this
// origin, which its loads of engine content (images, files) use as well as
// its calls and the shell's own status: without it a hung engine could hold
// them all. The page gives its own calls the same time. Bodies, once their
// head has come, and the event stream run as long as they run.
inline constexpr std::chrono::milliseconds k_proxy_head_deadline = std::chrono::seconds(15);

// A task-file fetch from the Supervisor: its answer head must come within
// `head` of the request, and the whole body (up to the limit, over loopback)
// within `body` of the head. A stopped engine accepts and then never answers.
struct FetchDeadlines {
  std::chrono::milliseconds head = std::chrono::seconds(30);
  std::chrono::milliseconds body = std::chrono::minutes(5);
};

}  // namespace vantrel::server
