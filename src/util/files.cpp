/*
 * Reads and writes whole files through raw descriptors and reports errno as the error text. A
 * write fills a temporary file beside the target, flushes it and renames it into place. When that
 * is interrupted the temporary file stays behind, and remove_stale_temp_files later recognises it
 * by its name.
 */
#include "util/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "util/random.hpp"

namespace vantrel {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  // Leaves -1 behind, so the destructor does not close the descriptor again.
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

Status write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    // write may take fewer bytes than offered, so the next round continues after what was
    // accepted.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

std::string errno_text(int err) {
  char buf[256];
  // GNU strerror_r returns the message pointer.
  return std::string(::strerror_r(err, buf, sizeof buf));
}

Result<std::string> read_file_limited(const fs::path& path, size_t max_bytes) {
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer that
  // may never come. It changes nothing for the regular files read below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return fail(errno_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(errno_text(errno));
  if (S_ISDIR(st.st_mode)) return fail(errno_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  // Checked before the buffer is sized, so an oversized file costs no memory.
  if (static_cast<uint64_t>(st.st_size) > max_bytes)
    return fail(fmt::format("larger than {} bytes", max_bytes));
  std::string out;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // Read one byte past the expected size to notice a file that grew.
  for (;;) {
    // With max_bytes 10 and a 10-byte file, the first read fills out, out grows to 11 and the next
    // read returns 0, the end. Had the file grown, that read would fill the 11th byte and the
    // check here would fail it. An empty file starts with this step.
    if (got == out.size()) {
      if (out.size() > max_bytes) return fail(fmt::format("larger than {} bytes", max_bytes));
      out.resize(out.size() + 1);
    }
    ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // Drops the spare byte, and the unused rest when the file shrank during the read.
  out.resize(got);
  if (out.size() > max_bytes) return fail(fmt::format("larger than {} bytes", max_bytes));
  return out;
}

Status create_private_dirs(const fs::path& dir) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail(errno_text(ENOTDIR));
  }
  // Parents come first because mkdir makes only the last component. The root is its own parent, so
  // the comparison ends the recursion there.
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    auto parent = create_private_dirs(dir.parent_path());
    if (!parent) return parent;
  }
  // EEXIST is accepted because another thread or process may have created the directory after the
  // stat above.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text(errno));
  return {};
}

namespace {

bool is_temp_name(std::string_view name) {
  constexpr std::string_view k_marker = ".tmp-";
  constexpr size_t k_digits = 12;
  // At least one character must stand before the marker: 5 + 12 is 17, so a 17-character name is
  // refused and an 18-character one can match.
  if (name.size() <= k_marker.size() + k_digits) return false;
  std::string_view tail = name.substr(name.size() - k_digits - k_marker.size());
  if (!tail.starts_with(k_marker)) return false;
  for (char c : tail.substr(k_marker.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

size_t remove_stale_temp_files(const fs::path& dir, fs::file_time_type now) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return 0;
  size_t removed = 0;
  for (const fs::directory_entry& entry : it) {
    const fs::path file = entry.path();
    if (!is_temp_name(file.filename().native())) continue;
    struct stat st {};
    // lstat judges a symbolic link as itself, so links are skipped.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    auto changed = fs::last_write_time(file, ec);
    // A time in the future gives a negative age, which is below the minimum, so that file stays.
    if (ec || now - changed < k_stale_temp_min_age) continue;
    if (::unlink(file.c_str()) == 0) ++removed;
  }
  return removed;
}

Status write_file_atomic(const fs::path& path, std::string_view bytes, unsigned mode) {
  fs::path dir = path.parent_path();
  if (auto made = create_private_dirs(dir); !made) return made;
  fs::path temp = path;
  temp += fmt::format(".tmp-{}", random_hex(6));
  // Ties the suffix length, 5 + 12 = 17, to the header's constant; is_temp_name relies on the same
  // marker and digit count.
  static_assert(std::string_view(".tmp-").size() + 12 == k_atomic_temp_suffix_bytes);
  // O_EXCL fails on an existing name, so another writer's temporary file is never overwritten.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
               static_cast<mode_t>(mode)));
  if (fd.get() < 0) return fail(errno_text(errno));
  auto cleanup = [&](Error e) -> Status {
    ::unlink(temp.c_str());
    return e;
  };
  if (auto written = write_all(fd.get(), bytes); !written) return cleanup(std::move(written).take_error());
  // The umask may have removed bits from the mode given to open; fchmod sets it exactly.
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return cleanup(fail(errno_text(errno)));
  // Flushed before the rename, or a crash could leave the target name on incomplete content.
  if (::fsync(fd.get()) != 0) return cleanup(fail(errno_text(errno)));
  // release() comes first because the destructor must not close this number again, even when close
  // reports an error.
  if (::close(fd.release()) != 0) return cleanup(fail(errno_text(errno)));
  if (::rename(temp.c_str(), path.c_str()) != 0) return cleanup(fail(errno_text(errno)));
  // Make the rename itself durable.
  Fd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() >= 0) ::fsync(dfd.get());
  return {};
}

}  // namespace vantrel
