/*
 * Replaces small files through a temporary file and a rename, and sweeps out stale leftovers at
 * start.
 */
#include "app/home_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "server/task_files.hpp"
#include "util/files.hpp"
#include "util/random.hpp"

namespace vantrel {

void remove_stale_leftovers(const std::filesystem::path& home) {
  // One reading of the clock serves both sweeps, so they judge age from the same moment.
  const auto now = std::filesystem::file_time_type::clock::now();
  remove_stale_temp_files(home, now);
  server::remove_stale_open_folders(server::open_folder_base(), now);
}

Status replace_home_file(const std::filesystem::path& path, std::string_view bytes) {
  if (auto made = create_private_dirs(path.parent_path()); !made) return made;
  // Placed beside the target, so the rename stays within one directory and can replace the file
  // atomically.
  std::string temp = fmt::format("{}.tmp-{}", path.string(), random_hex(6));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(errno_text(errno));
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, as close and unlink may overwrite errno.
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail(errno_text(err));
    }
    // A write may be short: 4 of 10 bytes taken leaves 6 to send.
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(err));
  }
  return {};
}

}  // namespace vantrel
