/*
 * Checks the rules that settle the search path and the Node program for a start: merging two PATH
 * values, judging a version, cutting a path out of shell output, and finding node. The first three
 * are tables of text and expected result. The find_node cases build real files, since the outcome
 * depends on file type and permissions.
 */
#include <gtest/gtest.h>

#include "supervisor/start.hpp"
#include "temp_dir.hpp"
#include "test_files.hpp"

namespace vantrel {
namespace {

using testing::write_text;

TEST(MergeSearchPath, OwnEntriesFirstWithoutEmptyOrRepeatedEntries) {
  struct Case {
    std::optional<std::string> own;
    std::optional<std::string> login;
    std::string merged;
  };
  // In the first row "/usr/bin/" repeats "/usr/bin" and the last entry is empty, so only
  // /opt/node/bin is added. "/a//b/", "/a/b" and "/a/./b" count as one directory, and the first
  // spelling is kept as written. A leading "./" does make a difference: "bin" and "./bin" both
  // stay.
  const Case cases[] = {
      {"/usr/bin:/bin", "/opt/node/bin:/usr/bin/:", "/usr/bin:/bin:/opt/node/bin"},
      {std::nullopt, "/opt/node/bin", "/opt/node/bin"},
      {"/usr/bin", std::nullopt, "/usr/bin"},
      {std::nullopt, std::nullopt, ""},
      {"", ":::", ""},
      {"/a//b/:/a/b", "/a/./b", "/a//b/"},
      {"bin:./bin", "bin/", "bin:./bin"},
      {"::/x::", "/y:/x", "/x:/y"},
  };
  for (const auto& c : cases) {
    // The views point into the table row, which outlives the call. An unset value stays distinct
    // from an empty string.
    auto view = [](const std::optional<std::string>& s) {
      return s ? std::optional<std::string_view>(*s) : std::nullopt;
    };
    EXPECT_EQ(merge_search_path(view(c.own), view(c.login)), c.merged)
        << c.own.value_or("(unset)") << " + " << c.login.value_or("(unset)");
  }
}

TEST(NodeVersion, NeedsTwentyTwoTwelveOrNewerWrittenWithAV) {
  struct Case {
    std::string version;
    bool accepted;
  };
  // A higher major passes with any minor, while 22 needs at least minor 12. Text after the minor,
  // such as "-rc.1", does not matter, and a plus sign before a number is accepted. 4294967296 is
  // 2^32, one more than 32 unsigned bits can hold, and is refused.
  const Case cases[] = {
      {"v22.11.0", false}, {"v22.12.0", true},  {"v23.0.1", true},       {"v22.24.0", true},
      {"v100.0.0", true},  {"v20.20.2", false}, {"22.12", false},        {"22.12.0", false},
      {"v22", false},      {"v22.", false},     {"v22.x.0", false},      {"garbage", false},
      {"", false},         {"v", false},        {"v+22.+12.0", true},    {"v22.12.0-rc.1", true},
      {"V22.12.0", false}, {"v-22.12", false},  {"v4294967296.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(node_version_acceptable(c.version), c.accepted) << c.version;
}

TEST(LoginShellOutput, PathIsTheTextBetweenTheFirstTwoMarkers) {
  struct Case {
    std::string output;
    std::optional<std::string> path;
  };
  // The text is returned untrimmed, and a third marker is ignored. Two adjacent markers give an
  // empty path, which is not the same as the missing path given for a single marker.
  const Case cases[] = {
      {"__VANTREL_PATH__/usr/bin:/bin__VANTREL_PATH__", "/usr/bin:/bin"},
      {"Welcome!\nlast login\n__VANTREL_PATH__ /a:/b \n__VANTREL_PATH__bye\n__VANTREL_PATH__",
       " /a:/b \n"},
      {"__VANTREL_PATH____VANTREL_PATH__", ""},
      {"__VANTREL_PATH__/usr/bin", std::nullopt},
      {"no markers at all", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(text_between_markers(c.output), c.path) << c.output;
}

TEST(FindNode, TakesVantrelNodeAsItIsElseTheFirstExecutableNodeOnAnAbsoluteEntry) {
  TempDir dir;
  const fs::path not_executable = dir.path() / "plain";
  const fs::path directory = dir.path() / "dir";
  const fs::path good = dir.path() / "good";
  write_text(not_executable / "node", "", fs::perms(0644));
  // A directory usually has its execute bits set, so a check of permissions alone would take this
  // one for a program.
  fs::create_directories(directory / "node");
  write_text(good / "node", "#!/bin/sh\n", fs::perms(0700));

  // The explicit value wins over a usable node on the path and is returned without a check that it
  // exists.
  EXPECT_EQ(*find_node(std::string("/does/not/exist"), good.native()), "/does/not/exist");

  // Every entry before the good one must be skipped for its own reason: relative, not executable,
  // a directory, empty. The good one comes before /usr/bin, so a Node installed there cannot be
  // picked instead.
  const std::string path = "relative:" + not_executable.native() + ":" + directory.native() +
                           "::" + good.native() + ":/usr/bin";
  auto found = find_node(std::nullopt, path);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, good / "node");

  auto missing = find_node(std::nullopt, not_executable.native() + ":" + directory.native());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "Node.js was not found. Install Node 22.12 or newer, or set VANTREL_NODE.");
}

TEST(FindNode, SkipsRelativeEntriesEvenWhenTheyHoldANode) {
  TempDir dir;
  write_text(dir.path() / "bin/node", "#!/bin/sh\n", fs::perms(0755));
  const fs::path before = fs::current_path();
  // From here "bin" really leads to an executable node, so only the rule about relative entries
  // can make the search fail. The current directory belongs to the whole process and is put back
  // before the check.
  fs::current_path(dir.path());
  auto found = find_node(std::nullopt, "bin:./bin");
  fs::current_path(before);
  EXPECT_FALSE(found.ok());
}

}  // namespace
}  // namespace vantrel
