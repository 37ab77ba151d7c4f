#include "updater/feed_install.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "temp_dir.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The zero byte would cut the contents short if a step on the way handled them as a C string.
const std::vector<uint8_t> k_new{'#', '!', 'n', 'e', 'w', 0, 1, 2};

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// app is built from dir, so dir has to stay declared first; both are ready before the constructor
// body writes the file.
struct StandIn {
  StandIn() {
    std::ofstream(app, std::ios::binary) << "old program";
    ::chmod(app.c_str(), 0751);
  }
  struct stat info() const {
    struct stat s {};
    ::stat(app.c_str(), &s);
    return s;
  }
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), {})); }

  TempDir dir;
  fs::path app = dir.path() / "Vantrel.AppImage";
};

TEST(AppImageInstall, ReplacesTheFileWithANewInodeKeepingItsMode) {
  StandIn standin;
  const ino_t before = standin.info().st_ino;
  ASSERT_TRUE(install_appimage(standin.app, k_new));
  EXPECT_EQ(contents_of(standin.app), std::string(k_new.begin(), k_new.end()));
  // A different inode means another file took the name instead of the old one being overwritten,
  // so a process still running the old one keeps its bytes.
  EXPECT_NE(standin.info().st_ino, before);
  EXPECT_EQ(standin.info().st_mode & 07777, 0751u);
  EXPECT_EQ(standin.entries(), 1u) << "a temporary file was left beside the AppImage";
}

TEST(AppImageInstall, ThroughALinkTheFileIsReplacedAndTheLinkKept) {
  StandIn standin;
  fs::path link = standin.dir.path() / "vantrel";
  fs::create_symlink(standin.app, link);
  ASSERT_TRUE(install_appimage(link, k_new));
  // A rename onto the link's own path would have left a regular file here.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents_of(standin.app), std::string(k_new.begin(), k_new.end()));
}

TEST(AppImageInstall, AnythingButARegularFileCannotUpdateItself) {
  StandIn standin;
  const std::optional<fs::path> cases[] = {
      std::nullopt,
      fs::path(),
      standin.dir.path(),                               // a folder
      standin.dir.path() / "missing" / "Vantrel.AppImage",  // its folder is gone
      fs::path("/dev/null"),
  };
  for (const auto& appimage : cases) {
    auto installed = install_appimage(appimage, k_new);
    ASSERT_FALSE(installed) << appimage.value_or("(unset)");
    EXPECT_EQ(installed.error(), k_cannot_update_itself);
  }
  EXPECT_EQ(contents_of(standin.app), "old program");
  EXPECT_EQ(standin.entries(), 1u);
}

}  // namespace
}  // namespace vantrel
