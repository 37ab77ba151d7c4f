/*
 * Checks the file helpers against a real temporary directory: atomic writing, reading with a size
 * limit, and clearing out temporary files left by interrupted writes. The writer creates missing
 * folders, replaces a file as a whole and leaves no temporary file behind after success. The
 * cleanup recognises leftovers by the shape of their names and their age, and the tests surround
 * the two that qualify with near misses that have to survive.
 */
#include "util/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_dir.hpp"

namespace vantrel {
namespace {

// The mask keeps the permission bits together with setuid, setgid and sticky, so an unexpected
// special bit fails a comparison too. stat follows links, so a link reports the mode of its
// target.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(WriteFileAtomic, CreatesPrivateFoldersAndFiles) {
  TempDir tmp;
  // Neither "a" nor "b" exists yet. Both have to be created, and both closed to other users, not
  // just the innermost one.
  fs::path file = tmp.path() / "a" / "b" / "state.json";
  ASSERT_TRUE(write_file_atomic(file, "{}").ok());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(tmp.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(tmp.path() / "a" / "b"), 0700u);
  EXPECT_EQ(read_file_limited(file, 100).value(), "{}");
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporaryFiles) {
  TempDir tmp;
  fs::path file = tmp.path() / "f";
  ASSERT_TRUE(write_file_atomic(file, std::string(1000, 'x')).ok());
  // Five bytes replace a thousand; writing over the old content in place without truncating would
  // leave a tail of x behind.
  ASSERT_TRUE(write_file_atomic(file, "short").ok());
  EXPECT_EQ(read_file_limited(file, 10000).value(), "short");
  // One entry means only the target remains and both writes have removed or renamed their
  // temporary files.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(tmp.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// The target may be a folder, or a parent may be a plain file. Both give an error, and the folder
// in the way must still be there afterwards.
TEST(WriteFileAtomic, FailsWhereAFolderStandsInTheWay) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "taken");
  auto r = write_file_atomic(tmp.path() / "taken", "x");
  EXPECT_FALSE(r.ok());
  // A file where a folder should be.
  std::ofstream(tmp.path() / "plain") << "x";
  EXPECT_FALSE(write_file_atomic(tmp.path() / "plain" / "child", "x").ok());
  EXPECT_TRUE(fs::is_directory(tmp.path() / "taken"));
}

TEST(ReadFileLimited, EnforcesTheLimitAndTheKind) {
  TempDir tmp;
  std::ofstream(tmp.path() / "ten") << "0123456789";
  // The limit is inclusive: ten bytes pass with a limit of 10. With 9 the read fails instead of
  // returning the first nine bytes.
  EXPECT_EQ(read_file_limited(tmp.path() / "ten", 10).value(), "0123456789");
  EXPECT_FALSE(read_file_limited(tmp.path() / "ten", 9).ok());
  EXPECT_FALSE(read_file_limited(tmp.path(), 100).ok());
  auto missing = read_file_limited(tmp.path() / "missing", 100);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// A named pipe with no writer would block a plain open forever; the reader
// must refuse it (through a link too) without waiting.
TEST(ReadFileLimited, RefusesANamedPipeWithoutWaitingForAWriter) {
  TempDir tmp;
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe").c_str(), 0600), 0);
  // The links show that the check applies to what a path leads to: a link to the pipe is refused,
  // while a link to a plain file reads normally.
  fs::create_symlink(tmp.path() / "pipe", tmp.path() / "to-pipe");
  std::ofstream(tmp.path() / "plain") << "text";
  fs::create_symlink(tmp.path() / "plain", tmp.path() / "to-plain");
  for (const char* name : {"pipe", "to-pipe"}) {
    auto read = read_file_limited(tmp.path() / name, 100);
    ASSERT_FALSE(read.ok()) << name;
    EXPECT_EQ(read.error(), "not a regular file") << name;
  }
  EXPECT_EQ(read_file_limited(tmp.path() / "to-plain", 100).value(), "text");
}

// A leftover ends in ".tmp-" plus twelve lowercase hex digits, with a name in front. Capitals, 11
// or 13 digits, a further extension or an empty name all spare the file. Age matters as well: ten
// seconds is too fresh, two minutes is old enough.
TEST(RemoveStaleTempFiles, RemovesOnlyOldLeftoversOfInterruptedWrites) {
  using namespace std::chrono_literals;
  TempDir home;
  // The same instant sets the file times and is passed to the cleanup, so the ages are exact
  // however slowly the test runs.
  const fs::file_time_type now = fs::file_time_type::clock::now();
  struct Case {
    std::string name;
    fs::file_time_type changed;
    bool removed;
  };
  const Case cases[] = {
      {"desktop-last-state.json.tmp-0123456789ab", now - 2min, true},
      {"heartbeat.tmp-abcdefabcdef", now - 1h, true},
      {"desktop-last-state.json.tmp-0123456789ac", now - 10s, false},  // a save in progress
      {"desktop-last-state.json.tmp-0123456789AB", now - 2min, false},
      {"desktop-last-state.json.tmp-0123456789a", now - 2min, false},
      {"desktop-last-state.json.tmp-0123456789abc", now - 2min, false},
      {".tmp-0123456789ab", now - 2min, false},
      {"notes.tmp-0123456789ab.txt", now - 2min, false},
      {"desktop-last-state.json", now - 2min, false},
  };
  for (const Case& c : cases) {
    std::ofstream(home.path() / c.name) << std::string(1000, 'x');
    // Set after writing, since the write itself would reset the modification time.
    fs::last_write_time(home.path() / c.name, c.changed);
  }
  // Not a regular file, or below the home: left alone.
  fs::create_directory(home.path() / "folder.tmp-0123456789ab");
  fs::last_write_time(home.path() / "folder.tmp-0123456789ab", now - 2min);
  // The link's name fits the pattern and its target is an old regular file, so only looking at the
  // link itself spares it.
  fs::create_symlink(home.path() / "desktop-last-state.json",
                     home.path() / "link.tmp-0123456789ab");
  fs::create_directory(home.path() / "below");
  std::ofstream(home.path() / "below" / "x.tmp-0123456789ab") << "x";
  fs::last_write_time(home.path() / "below" / "x.tmp-0123456789ab", now - 2min);

  // Two is the number of cases marked `true`; the folder, the link and the nested file must not be
  // counted.
  EXPECT_EQ(remove_stale_temp_files(home.path(), now), 2u);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(home.path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(home.path() / "folder.tmp-0123456789ab"));
  EXPECT_TRUE(fs::is_symlink(home.path() / "link.tmp-0123456789ab"));
  EXPECT_TRUE(fs::exists(home.path() / "below" / "x.tmp-0123456789ab"));
  // A home that doesn't exist counts as nothing to remove, not as an error.
  EXPECT_EQ(remove_stale_temp_files(home.path() / "missing", now), 0u);
}

}  // namespace
}  // namespace vantrel
