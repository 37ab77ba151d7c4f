#include "updater/feed_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <string>

#include "util/files.hpp"

namespace vantrel {
namespace {

Status write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(errno_text(n < 0 ? errno : EIO));
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return {};
}

// The temporary file is fully written, synced and given the old mode before
// the rename, so the path always names a complete program.
Status replace_file(const std::filesystem::path& target, mode_t mode, std::span<const uint8_t> package) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(fmt::format("cannot create a file beside {}: {}", target.string(), errno_text(errno)));
  auto failed = [&](std::string_view step, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(fmt::format("cannot {} the new version beside {}: {}", step, target.string(), errno_text(err)));
  };
  if (auto written = write_all(fd, package); !written) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(fmt::format("cannot write the new version beside {}: {}", target.string(), written.error()));
  }
  if (::fchmod(fd, mode) != 0) return failed("set the mode of", errno);
  if (::fsync(fd) != 0) return failed("sync", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(fmt::format("cannot write the new version beside {}: {}", target.string(), errno_text(err)));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(fmt::format("cannot replace {}: {}", target.string(), errno_text(err)));
  }
  // The rename itself lasts only once the folder is synced; a failure here
  // changes nothing about the installed file.
  int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace

Status install_appimage(const std::optional<std::filesystem::path>& appimage,
                        std::span<const uint8_t> package) {
  if (!appimage || appimage->empty()) return fail(std::string(k_cannot_update_itself));
  // Through a link, the file itself is replaced, not the link.
  std::error_code ec;
  auto target = std::filesystem::canonical(*appimage, ec);
  struct stat info {};
  if (ec || ::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return fail(std::string(k_cannot_update_itself));
  return replace_file(target, info.st_mode & 07777, package);
}

}  // namespace vantrel
