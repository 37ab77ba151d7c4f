#pragma once

// How this installation could start a Supervisor, decided once at start-up:
// from a source checkout, or from the runtime and engine shipped beside the
// shell. Without a plan the shell can only use a Supervisor somebody else
// started.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel {

namespace fs = std::filesystem;

// A source checkout: Node is found at start time, the script is
// root/apps/cli/bin/vantrel.js and the working directory is the root.
struct Checkout {
  fs::path root;
  bool operator==(const Checkout&) const = default;
};

// The shipped runtime and engine script; the working directory is the home.
struct Bundled {
  fs::path node;
  fs::path script;
  bool operator==(const Bundled&) const = default;
};

using LaunchPlan = std::variant<Checkout, Bundled>;

// What the choice looks at, gathered by choose_launch_plan.
struct LaunchPlanInputs {
  std::optional<std::string> repo_root_env;  // VANTREL_REPO_ROOT, raw
  std::optional<fs::path> resource_dir;
  std::optional<fs::path> executable;
  fs::path build_source_dir;  // absolute, compiled in
};

// Both markers are regular files (links followed) under dir.
bool is_checkout_root(const fs::path& dir);

// The first candidate that is a checkout root, unchanged.
std::optional<fs::path> find_checkout_root(const std::vector<fs::path>& candidates);

// Drops a Windows verbatim prefix; every other path comes back unchanged.
fs::path strip_verbatim_prefix(const fs::path& path);

// VANTREL_REPO_ROOT, then the shipped runtime, then a checkout around the
// executable or the build. Pure apart from the file tests.
std::optional<LaunchPlan> choose_launch_plan_from(const LaunchPlanInputs& inputs);

// Reads the environment and the executable's path, chooses, and logs
// "Supervisor engine: {}" when a plan is found. Main thread, at start-up;
// never fails (what cannot be examined is passed over).
std::optional<LaunchPlan> choose_launch_plan(const std::optional<fs::path>& resource_dir);

// The debug text of the log line: Checkout("/src") or
// Bundled { node: "/opt/vantrel-node", script: "/opt/engine/vantrel.mjs" }.
std::string launch_plan_text(const LaunchPlan& plan);

// A path as a double-quoted string with backslash escapes; bytes that are not
// UTF-8 become \xNN.
std::string quoted_path(const fs::path& path);

}  // namespace vantrel
