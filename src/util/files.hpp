#pragma once

// Whole-file reads with a size limit and atomic whole-file writes. The home
// directory holds small files that are always read and written whole.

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

// Writes bytes to a temporary file in the same folder, fsyncs it, sets the
// mode and renames it over path, so readers see the old or the new content,
// never a part. Missing parent folders are created 0700.
Status write_file_atomic(const fs::path& path, std::string_view bytes, unsigned mode = 0600);

// strerror text of an errno value ("No such file or directory").
std::string errno_text(int err);

}  // namespace vantrel
