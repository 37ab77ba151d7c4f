#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"
#include "tray/tray_icon_files.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::file_time_type k_now = fs::file_time_type::clock::now();

fs::path make_folder(const fs::path& base, const std::string& name, fs::file_time_type changed) {
  const fs::path folder = base / name;
  fs::create_directory(folder);
  std::ofstream(folder / "vantrel-tray-down.png") << "png";
  fs::last_write_time(folder, changed);
  return folder;
}

TEST(TrayIconFiles, WritesFourPicturesIntoALockedPrivateFolderThatTheExitRemoves) {
  TempDir base;
  auto files = write_tray_icon_files(base.path());
  ASSERT_TRUE(files.ok()) << files.error();
  const fs::path folder = files->folder;
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    ++pictures;
  }
  EXPECT_EQ(pictures, 4u);

  // While this run keeps it, a later start leaves it alone, however old.
  keep_tray_icon_folder(std::move(*files));
  fs::last_write_time(folder, k_now - 24h);
  remove_stale_tray_icon_folders(base.path(), k_now);
  EXPECT_TRUE(fs::exists(folder));

  remove_tray_icon_folder();
  EXPECT_FALSE(fs::exists(folder));
  remove_tray_icon_folder();  // a second exit step finds nothing to do
}

TEST(TrayIconFiles, AStartRemovesOnlyUnusedFoldersOfEarlierRuns) {
  TempDir base;
  struct Case {
    std::string name;
    fs::file_time_type changed;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"vantrel-tray-Ab12Cd", k_now - 2h, true},
      {"vantrel-tray-zzzzzz", k_now - k_tray_folder_min_age, true},
      // Possibly a run that is making its folder right now.
      {"vantrel-tray-Fresh1", k_now - 5s, false},
      // Not our pattern.
      {"vantrel-tray-abc", k_now - 2h, false},
      {"vantrel-tray-abcdefg", k_now - 2h, false},
      {"vantrel-tray-ab.def", k_now - 2h, false},
      {"other-tray-Ab12Cd", k_now - 2h, false},
  };
  for (const auto& c : cases) make_folder(base.path(), c.name, c.changed);
  remove_stale_tray_icon_folders(base.path(), k_now);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(base.path() / c.name), c.removed) << c.name;
}

TEST(TrayIconFiles, AStartLeavesFoldersThatAreInUseOrNotPlainlyOurs) {
  TempDir base;
  const auto old = k_now - 2h;

  // Locked by a running shell (a lock of its own open file, as another process holds it).
  const fs::path running = make_folder(base.path(), "vantrel-tray-Run123", old);
  int held = ::open(running.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  // Another user's folder (tests run as root, so the owner can be changed).
  const fs::path foreign = make_folder(base.path(), "vantrel-tray-Other1", old);
  const bool can_chown = ::chown(foreign.c_str(), 65534, 65534) == 0;

  // A link with our name, to a folder elsewhere, and a plain file with our name.
  const fs::path target = make_folder(base.path(), "elsewhere", old);
  fs::create_directory_symlink(target, base.path() / "vantrel-tray-Link12");
  std::ofstream(base.path() / "vantrel-tray-File12") << "x";
  fs::last_write_time(base.path() / "vantrel-tray-File12", old);

  remove_stale_tray_icon_folders(base.path(), k_now);
  EXPECT_TRUE(fs::exists(running / "vantrel-tray-down.png"));
  if (can_chown) {
    EXPECT_TRUE(fs::exists(foreign / "vantrel-tray-down.png"));
  }
  EXPECT_TRUE(fs::is_symlink(base.path() / "vantrel-tray-Link12"));
  EXPECT_TRUE(fs::exists(target / "vantrel-tray-down.png"));
  EXPECT_TRUE(fs::exists(base.path() / "vantrel-tray-File12"));

  // Once that shell has ended, the next start takes its folder away.
  ::close(held);
  remove_stale_tray_icon_folders(base.path(), k_now);
  EXPECT_FALSE(fs::exists(running));
}

}  // namespace
}  // namespace vantrel
