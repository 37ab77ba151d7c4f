/*
 * Writes the tray's pictures as PNG files into a fresh private folder and clears away folders that
 * earlier runs left behind. A held flock marks a folder as in use: write_tray_icon_files() takes
 * it, keep_tray_icon_folder() stores it with the path in g_kept, and
 * remove_stale_tray_icon_folders() passes over a folder whose lock it cannot get.
 * remove_tray_icon_folder() deletes the kept folder.
 */
#include "tray/tray_icon_files.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "tray/tray_image.hpp"
#include "util/files.hpp"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_folder_prefix = "vantrel-tray-";
constexpr size_t k_folder_suffix_length = 6;  // what mkdtemp puts in for XXXXXX

// Matches the shape of the names write_tray_icon_files() makes. The prefix has 13 characters, so
// "vantrel-tray-a1B2c3" passes with its suffix of 6, while "vantrel-tray-down" fails with a suffix
// of 4.
bool is_folder_name(std::string_view name) {
  if (!name.starts_with(k_folder_prefix)) return false;
  std::string_view suffix = name.substr(k_folder_prefix.size());
  if (suffix.size() != k_folder_suffix_length) return false;
  for (char c : suffix) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// The folder opened and locked without waiting; nothing when it is no real
// directory or someone holds the lock.
UniqueFd lock_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return {};
  // The lock belongs to the open descriptor, so it lasts as long as the returned fd stays open.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  return fd;
}

std::mutex g_kept_mutex;
std::optional<TrayIconFiles> g_kept;  // guarded by g_kept_mutex

}  // namespace

std::string tray_icon_name(TrayStatusKind kind) {
  switch (kind) {
    case TrayStatusKind::Down:
      return "vantrel-tray-down";
    case TrayStatusKind::NothingNeeded:
      return "vantrel-tray-nothing-needed";
    case TrayStatusKind::NeedsYou:
      return "vantrel-tray-needs-you";
    case TrayStatusKind::AllStopped:
      return "vantrel-tray-all-stopped";
  }
  // Reached only by a value outside the four cases above; no picture is written under this name.
  return "vantrel-tray";
}

fs::path tray_icon_base_dir() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, and the next one is tried.
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

Result<TrayIconFiles> write_tray_icon_files(const fs::path& base) {
  // mkdtemp makes the folder 0700 with a name nobody else could have chosen.
  std::string pattern = (base / (std::string(k_folder_prefix) + "XXXXXX")).string();
  // mkdtemp replaces the X's in place, so after this call pattern holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(fmt::format("cannot make a folder in {}: {}", base.string(), errno_text(errno)));
  }
  TrayIconFiles files{fs::path(pattern), lock_folder(pattern)};
  auto give_up = [&files](std::string error) -> Result<TrayIconFiles> {
    std::error_code ec;
    fs::remove_all(files.folder, ec);
    return fail(std::move(error));
  };
  if (!files.lock) return give_up(fmt::format("cannot lock {}: {}", pattern, errno_text(errno)));
  constexpr std::array kinds{TrayStatusKind::Down, TrayStatusKind::NothingNeeded,
                             TrayStatusKind::NeedsYou, TrayStatusKind::AllStopped};
  for (TrayStatusKind kind : kinds) {
    auto png = encode_png(tray_picture(kind));
    if (!png) return give_up(png.error());
    // The base name must be what tray_icon_name() gives, since the indicator is told that name and
    // this folder, not a file path.
    const fs::path file = files.folder / (tray_icon_name(kind) + ".png");
    if (auto written = write_file_atomic(file, *png, 0600); !written) {
      return give_up(fmt::format("cannot write {}: {}", file.string(), written.error()));
    }
  }
  return files;
}

void remove_stale_tray_icon_folders(const fs::path& base, fs::file_time_type now) {
  std::error_code ec;
  fs::directory_iterator it(base, ec);
  if (ec) return;
  for (const fs::directory_entry& entry : it) {
    const fs::path folder = entry.path();
    if (!is_folder_name(folder.filename().native())) continue;
    struct stat st {};
    // lstat does not follow links, so a symlink with a fitting name is left alone, as is another
    // user's folder.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    auto changed = fs::last_write_time(folder, ec);
    // The minimum age covers the moment between mkdtemp and the lock, when a folder another shell
    // has just made is not held yet.
    if (ec || now - changed < k_tray_folder_min_age) continue;
    // Held by a running shell of this user, whatever its home.
    UniqueFd lock = lock_folder(folder);
    if (!lock) continue;
    fs::remove_all(folder, ec);
  }
}

void keep_tray_icon_folder(TrayIconFiles files) {
  std::lock_guard lock(g_kept_mutex);
  g_kept = std::move(files);
}

void remove_tray_icon_folder() {
  std::optional<TrayIconFiles> kept;
  {
    std::lock_guard lock(g_kept_mutex);
    // Taken out under the mutex, so a second call finds nothing and the deletion runs without
    // blocking others. kept still holds the folder's lock until the deletion is over.
    kept.swap(g_kept);
  }
  if (!kept) return;
  std::error_code ec;
  fs::remove_all(kept->folder, ec);
}

}  // namespace vantrel
