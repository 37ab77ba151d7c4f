#pragma once

// Whole-file reads with a size limit and atomic whole-file writes. The home
// directory holds small files that are always read and written whole.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

namespace fs = std::filesystem;

// Reads the whole file; fails when it is larger than max_bytes, is not a
// regular file (links followed) or cannot be read. Never waits: a named pipe
// or a device fails at once. The error is the system's reason.
Result<std::string> read_file_limited(const fs::path& path, size_t max_bytes);

// Creates the directory and its missing parents, each created one 0700.
Status create_private_dirs(const fs::path& dir);

// The temporary file is named after the target with ".tmp-" and 12 hex
// digits after it, so a target name may hold at most this many bytes.
inline constexpr size_t k_atomic_temp_suffix_bytes = 17;
inline constexpr size_t k_max_atomic_name_bytes = 255 - k_atomic_temp_suffix_bytes;

// Writes bytes to a temporary file in the same folder, fsyncs it, sets the
// mode and renames it over path, so readers see the old or the new content,
// never a part. Missing parent folders are created 0700.
Status write_file_atomic(const fs::path& path, std::string_view bytes, unsigned mode = 0600);

// A temporary file of an interrupted atomic write younger than this may be
// a write in progress.
inline constexpr std::chrono::seconds k_stale_temp_min_age{60};

// Removes from dir (not below it) what interrupted atomic writes left:
// "<name>.tmp-" and 12 lowercase hex digits, a regular file owned by this
// user, last changed at least k_stale_temp_min_age before now. Anything else
// stays. Failures are ignored. Returns how many were removed.
size_t remove_stale_temp_files(const fs::path& dir, fs::file_time_type now);

// strerror text of an errno value ("No such file or directory").
std::string errno_text(int err);

}  // namespace vantrel
