#pragma once

// Readers for the Supervisor's replies that the tray polls. A body is one
// JSON object; unlisted members are ignored, and a repeated, missing or
// mistyped member, or anything after the object, makes it unreadable.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vantrel {

// GET /killswitch: `engaged`.
std::optional<bool> read_stop_all_state(std::string_view body);

// GET /approvals?status=pending: the length of `approvals`.
std::optional<size_t> read_pending_approvals(std::string_view body);

// GET /workers: `allPaused`.
std::optional<bool> read_workers_paused(std::string_view body);

}  // namespace vantrel
