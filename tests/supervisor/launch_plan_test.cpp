/*
 * Builds small directory trees and checks which launch plan is chosen from them: a checkout of the
 * sources or a shipped runtime. The candidates are tried in a fixed order: the repository
 * variable, the shipped runtime, a checkout around the executable, and one around the build source
 * folder. Tests of precedence make several candidates valid at once, and tests of fallback spoil
 * one so that a later one must be used. Two text helpers for plans and paths are checked with
 * tables.
 */
#include "supervisor/launch_plan.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"
#include "test_files.hpp"

namespace vantrel {
namespace {

using testing::write_text;

// Writes both files that identify a checkout root. Their content does not matter to the choice, as
// empty ones serve elsewhere in these tests.
void make_checkout(const fs::path& root) {
  write_text(root / "apps/cli/bin/vantrel.js", "// engine\n");
  write_text(root / "pnpm-workspace.yaml", "packages: []\n");
}

// A shipped layout: <root>/bin/vantrel-desktop beside vantrel-node, and the
// engine script under the resource directory <root>/lib/Vantrel.
struct Shipped {
  fs::path executable;
  fs::path node;
  fs::path resource_dir;
  fs::path script;
};

// The mode of the runtime is a parameter so that a test can leave out the execute bit and keep the
// rest of the layout intact.
Shipped make_shipped(const fs::path& root, fs::perms node_mode = fs::perms(0755)) {
  Shipped s{root / "bin/vantrel-desktop", root / "bin/vantrel-node", root / "lib/Vantrel",
            root / "lib/Vantrel/engine/vantrel.mjs"};
  write_text(s.executable, "", fs::perms(0755));
  write_text(s.node, "#!/bin/sh\n", node_mode);
  write_text(s.script, "// engine\n");
  return s;
}

TEST(CheckoutRoot, NeedsBothMarkersAsRegularFilesFollowingLinks) {
  TempDir dir;
  const fs::path full = dir.path() / "full";
  make_checkout(full);
  EXPECT_TRUE(is_checkout_root(full));

  const fs::path no_workspace = dir.path() / "no-workspace";
  write_text(no_workspace / "apps/cli/bin/vantrel.js", "");
  EXPECT_FALSE(is_checkout_root(no_workspace));

  const fs::path script_is_dir = dir.path() / "script-is-dir";
  // Creates a directory under the script's name: the path exists but is no regular file, so it
  // must not count.
  fs::create_directories(script_is_dir / "apps/cli/bin/vantrel.js");
  write_text(script_is_dir / "pnpm-workspace.yaml", "");
  EXPECT_FALSE(is_checkout_root(script_is_dir));

  const fs::path linked = dir.path() / "linked";
  fs::create_directories(linked / "apps/cli/bin");
  fs::create_symlink(full / "apps/cli/bin/vantrel.js", linked / "apps/cli/bin/vantrel.js");
  fs::create_symlink(full / "pnpm-workspace.yaml", linked / "pnpm-workspace.yaml");
  EXPECT_TRUE(is_checkout_root(linked));

  const fs::path dangling = dir.path() / "dangling";
  fs::create_directories(dangling / "apps/cli/bin");
  // The link itself exists but its target does not, so a check that failed to follow links would
  // wrongly accept it.
  fs::create_symlink(dir.path() / "missing.js", dangling / "apps/cli/bin/vantrel.js");
  write_text(dangling / "pnpm-workspace.yaml", "");
  EXPECT_FALSE(is_checkout_root(dangling));

  // The first candidate that qualifies wins: no_workspace is passed over, and linked is returned
  // although full would do as well.
  EXPECT_EQ(find_checkout_root({no_workspace, linked, full}), linked);
  EXPECT_EQ(find_checkout_root({no_workspace, dangling}), std::nullopt);
}

class ChooseLaunchPlan : public ::testing::Test {
 protected:
  // Declared before m_source, whose initializer uses this path.
  TempDir m_dir;
  // A build source folder that no checkout surrounds.
  fs::path m_source = m_dir.path() / "elsewhere/src";
  void SetUp() override { fs::create_directories(m_source); }
  // Leaves the three optional inputs empty, so a test switches on just the candidates it is about.
  LaunchPlanInputs inputs() const { return LaunchPlanInputs{std::nullopt, std::nullopt, std::nullopt, m_source}; }
};

TEST_F(ChooseLaunchPlan, RepoRootVariableNamingACheckoutWins) {
  const fs::path repo = m_dir.path() / "repo";
  make_checkout(repo);
  // A complete shipped layout is offered too, so the result shows precedence and not merely the
  // only choice.
  Shipped shipped = make_shipped(m_dir.path() / "install");
  auto in = inputs();
  in.repo_root_env = repo.native();
  in.resource_dir = shipped.resource_dir;
  in.executable = shipped.executable;
  EXPECT_EQ(choose_launch_plan_from(in), LaunchPlan(Checkout{repo}));
}

TEST_F(ChooseLaunchPlan, RepoRootVariableWithoutMarkersFallsThroughToTheShippedRuntime) {
  const fs::path not_repo = m_dir.path() / "not-repo";
  // Only one of the two markers is written, which leaves the variable set but its folder unusable.
  write_text(not_repo / "apps/cli/bin/vantrel.js", "");
  Shipped shipped = make_shipped(m_dir.path() / "install");
  auto in = inputs();
  in.repo_root_env = not_repo.native();
  in.resource_dir = shipped.resource_dir;
  in.executable = shipped.executable;
  EXPECT_EQ(choose_launch_plan_from(in), LaunchPlan(Bundled{shipped.node, shipped.script}));
}

TEST_F(ChooseLaunchPlan, ShippedRuntimeWinsOverACheckoutAroundTheExecutable) {
  const fs::path root = m_dir.path() / "checkout";
  make_checkout(root);
  // Installing under the checkout makes both plans possible: the executable at target/bin lies
  // inside the root.
  Shipped shipped = make_shipped(root / "target");
  auto in = inputs();
  in.resource_dir = shipped.resource_dir;
  in.executable = shipped.executable;
  EXPECT_EQ(choose_launch_plan_from(in), LaunchPlan(Bundled{shipped.node, shipped.script}));
}

TEST_F(ChooseLaunchPlan, RuntimeWithoutExecuteBitOrScriptGivesWayToTheCheckoutChain) {
  const fs::path root = m_dir.path() / "checkout";
  make_checkout(root);
  // Mode 0644 spoils the runtime. The build source folder lies outside the checkout, so the root
  // can only be found by going up from the executable.
  Shipped shipped = make_shipped(root / "target", fs::perms(0644));
  auto in = inputs();
  in.resource_dir = shipped.resource_dir;
  in.executable = shipped.executable;
  EXPECT_EQ(choose_launch_plan_from(in), LaunchPlan(Checkout{root}));

  // Restores the execute bit before the script is removed, so the second result depends on the
  // missing script alone.
  fs::permissions(shipped.node, fs::perms(0755));
  fs::remove(shipped.script);
  EXPECT_EQ(choose_launch_plan_from(in), LaunchPlan(Checkout{root}));
}

TEST_F(ChooseLaunchPlan, BuildSourceDirectoryInsideACheckoutIsTheLastResort) {
  const fs::path root = m_dir.path() / "checkout";
  make_checkout(root);
  auto in = inputs();
  // The root is three levels up from this folder, and the executable lies outside the checkout, so
  // no earlier candidate applies.
  in.build_source_dir = root / "apps/desktop/src";
  in.executable = m_dir.path() / "bin/vantrel-desktop";
  EXPECT_EQ(choose_launch_plan_from(in), LaunchPlan(Checkout{root}));
}

TEST_F(ChooseLaunchPlan, NothingFoundGivesNoPlan) {
  auto in = inputs();
  // The inputs are filled in but lead nowhere, which is a different case from leaving them empty.
  in.repo_root_env = (m_dir.path() / "missing").native();
  in.resource_dir = m_dir.path() / "lib/Vantrel";
  in.executable = m_dir.path() / "bin/vantrel-desktop";
  EXPECT_EQ(choose_launch_plan_from(in), std::nullopt);
}

TEST(LaunchPlanText, WritesTheVariantAndQuotedPaths) {
  struct Case {
    LaunchPlan plan;
    std::string text;
  };
  const Case cases[] = {
      {Checkout{"/home/dev/vantrel"}, R"(Checkout("/home/dev/vantrel"))"},
      {Bundled{"/opt/Vantrel/bin/vantrel-node", "/opt/Vantrel/lib/engine/vantrel.mjs"},
       R"(Bundled { node: "/opt/Vantrel/bin/vantrel-node", script: "/opt/Vantrel/lib/engine/vantrel.mjs" })"},
      {Checkout{"/a \"q\" \\ b"}, R"(Checkout("/a \"q\" \\ b"))"},
      {Checkout{"/tab\there/new\nline/\x1b"}, R"(Checkout("/tab\there/new\nline/\u{1b}"))"},
      {Checkout{"/caf\xc3\xa9/\xff\xfe"}, "Checkout(\"/caf\xc3\xa9/\\xFF\\xFE\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(launch_plan_text(c.plan), c.text);
}

TEST(StripVerbatimPrefix, RemovesOnlyWindowsVerbatimPrefixes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The prefix goes only where an ordinary path remains: before a drive letter with its colon, or
  // as UNC, which turns into two leading backslashes. A volume name, a letter without a colon and
  // a byte that is no letter keep it, since the rest would not name the same place.
  const Case cases[] = {
      {R"(\\?\C:\Program Files\Vantrel)", R"(C:\Program Files\Vantrel)"},
      {R"(\\?\UNC\server\share\x)", R"(\\server\share\x)"},
      {R"(\\?\Volume{1}\x)", R"(\\?\Volume{1}\x)"},
      {R"(\\?\C)", R"(\\?\C)"},
      {"/usr/lib/vantrel", "/usr/lib/vantrel"},
      {"\\\\?\\\xff:\\x", "\\\\?\\\xff:\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_verbatim_prefix(c.in).native(), c.out) << c.in;
}

}  // namespace
}  // namespace vantrel
