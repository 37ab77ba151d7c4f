// Whether an installation may replace its own program file: from a stand-in
// dpkg database and stand-in AppImages in a temporary folder.
#include "updater/self_update.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.hpp"
#include "updater/feed_install.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_package = "vantrel-desktop";

// A small file system under dir with the program in place and no package list yet, so by default
// no package owns it. The paths are derived from dir, which has to stay declared before them.
struct Installed {
  Installed() {
    fs::create_directories(info);
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "program";
  }
  // The file name is what ties a list to its package, as in dpkg's own info folder.
  void list(std::string_view package, const std::string& lines) const {
    std::ofstream(info / (std::string(package) + ".list")) << lines;
  }
  // Joins the two steps under test: read_program_file gathers facts from disk, and
  // self_update_refusal turns them into a message. No value means the app may update itself.
  std::optional<std::string> refusal(const std::optional<fs::path>& appimage = std::nullopt) const {
    return self_update_refusal(read_program_file(appimage, program, k_package, info), k_package);
  }

  TempDir dir;
  fs::path info = dir.path() / "var/lib/dpkg/info";
  fs::path program = dir.path() / "usr/bin/vantrel-desktop";
};

TEST(SelfUpdate, AProgramItsPackageListsIsLeftToThePackageManager) {
  Installed installed;
  // Folders stand in the list beside files, one absolute path to a line, as dpkg writes them.
  installed.list(k_package, "/.\n/usr\n/usr/bin\n" + installed.program.string() + "\n/usr/share/doc\n");
  EXPECT_EQ(installed.refusal(),
            "this installation is updated by the system's package manager (the vantrel-desktop "
            "package), not by the app");
}

TEST(SelfUpdate, TheFileListMayNameTheProgramThroughALinkedFolder) {
  Installed installed;
  // As on a merged /usr, where /bin leads to /usr/bin.
  fs::create_directory_symlink(installed.program.parent_path(), installed.dir.path() / "bin");
  // The listed path differs from installed.program as text and leads to the same file only through
  // the link, so comparing strings would miss it.
  installed.list(k_package, (installed.dir.path() / "bin/vantrel-desktop").string() + "\n");
  EXPECT_TRUE(read_program_file(std::nullopt, installed.program, k_package, installed.info).package_owned);
}

TEST(SelfUpdate, AProgramNoListOfItsPackageNamesIsNotThePackageManagers) {
  struct Case {
    const char* what;
    std::string_view package;
    std::string lines;
  };
  Installed installed;
  // It has the program's file name in another folder, so a match on the last part of the path
  // would be wrong.
  fs::path elsewhere = installed.dir.path() / "opt/vantrel-desktop";
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << "another copy";
  // An empty package name means no list is written. The name vantrel-desktop-old begins with the
  // real package's name, so lists must not be picked by prefix.
  const Case cases[] = {
      {"no list of the package", "", ""},
      {"another package lists it", "vantrel-desktop-old", installed.program.string() + "\n"},
      {"its package lists another copy", k_package, elsewhere.string() + "\n"},
      {"a list without a line break at its end, naming another copy", k_package, elsewhere.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the list of the case before, which could otherwise decide this one.
    fs::remove_all(installed.info);
    fs::create_directories(installed.info);
    if (!c.package.empty()) installed.list(c.package, c.lines);
    // Not an AppImage either, so the copy cannot update itself.
    EXPECT_EQ(installed.refusal(), std::string(k_cannot_update_itself));
  }
}

TEST(SelfUpdate, AnAppImageInAFolderThisUserMayWriteToUpdatesItself) {
  Installed installed;
  fs::path appimage = installed.dir.path() / "Applications/Vantrel.AppImage";
  fs::create_directories(appimage.parent_path());
  std::ofstream(appimage) << "appimage";
  fs::path link = installed.dir.path() / "vantrel";
  fs::create_symlink(appimage, link);

  EXPECT_EQ(installed.refusal(appimage), std::nullopt);
  ProgramFile through_link = read_program_file(link, installed.program, k_package, installed.info);
  // The link is resolved, so an update would replace the file and not the link. The expected path
  // is made canonical as well, in case the temporary folder itself lies behind a link.
  EXPECT_EQ(through_link.appimage, fs::canonical(appimage));
  EXPECT_TRUE(through_link.appimage_replaceable);
}

TEST(SelfUpdate, AnAppImageThatNamesNoFileCannotUpdateItself) {
  Installed installed;
  // A folder, a missing file and an empty path, though set, get the same answer as no AppImage at
  // all.
  for (const fs::path& appimage : {installed.dir.path(), installed.dir.path() / "missing.AppImage", fs::path()}) {
    SCOPED_TRACE(appimage.string());
    EXPECT_EQ(installed.refusal(appimage), std::string(k_cannot_update_itself));
  }
}

TEST(SelfUpdate, AnAppImageInAFolderThisUserMayNotWriteToSaysWhichFile) {
  // Decided from what was read: as root the test cannot make a folder
  // unwritable.
  ProgramFile program{false, fs::path("/opt/Vantrel.AppImage"), false};
  EXPECT_EQ(self_update_refusal(program, k_package),
            "the app cannot replace /opt/Vantrel.AppImage, as this user may not write to its "
            "folder; install the new version the way this one was installed");
}

}  // namespace
}  // namespace vantrel
