/*
 * Chooses how a Supervisor would be started and renders that choice for the log.
 * choose_launch_plan collects the inputs and hands them to choose_launch_plan_from, where the
 * first source that passes its file tests wins and later ones are not looked at. A source that
 * fails is passed over silently, so a wrong VANTREL_REPO_ROOT falls through to the shipped files.
 * Nothing here starts a process or keeps state between calls.
 */
#include "supervisor/launch_plan.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <fmt/format.h>

#include "context/application_context.hpp"
#include "util/log.hpp"
#include "util/process.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

bool regular_file_at(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path and each lexical ancestor up to the root.
void append_with_ancestors(std::vector<fs::path>& out, fs::path path) {
  // For /a/b this gives /a/b, /a and /. The root is its own parent, while a relative path runs out
  // at an empty one, so both tests are needed to end the loop.
  for (;;) {
    out.push_back(path);
    fs::path parent = path.parent_path();
    if (parent == path || parent.empty()) return;
    path = std::move(parent);
  }
}

void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case U'\0': out += "\\0"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\\': out += "\\\\"; return;
    case U'"': out += "\\\""; return;
    default: break;
  }
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
    return;
  }
  append_utf8(out, c);
}

// Length in bytes of the valid UTF-8 sequence at the front, or 0.
size_t valid_prefix_char(std::string_view bytes) {
  // The shortest length is tried first, so the first valid prefix is exactly one character.
  for (size_t n = 1; n <= 4 && n <= bytes.size(); ++n)
    if (is_valid_utf8(bytes.substr(0, n))) return n;
  return 0;
}

}  // namespace

bool is_checkout_root(const fs::path& dir) {
  return regular_file_at(dir / "apps/cli/bin/vantrel.js") &&
         regular_file_at(dir / "pnpm-workspace.yaml");
}

std::optional<fs::path> find_checkout_root(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates)
    if (is_checkout_root(candidate)) return candidate;
  return std::nullopt;
}

fs::path strip_verbatim_prefix(const fs::path& path) {
  const std::string& text = path.native();
  auto chars = decode_utf8(text);
  if (!chars) return path;
  std::u32string_view view(*chars);
  // The prefix is ASCII, so byte offsets match the characters tested: \\?\UNC\server\share loses 8
  // bytes, gets two backslashes back and becomes \\server\share.
  if (view.starts_with(U"\\\\?\\UNC\\")) return fs::path("\\\\" + text.substr(8));
  if (view.starts_with(U"\\\\?\\") && view.size() >= 6 && view[5] == U':')
    return fs::path(text.substr(4));
  return path;
}

std::optional<LaunchPlan> choose_launch_plan_from(const LaunchPlanInputs& inputs) {
  if (inputs.repo_root_env) {
    fs::path root(*inputs.repo_root_env);
    if (find_checkout_root({root})) return Checkout{root};
  }
  if (inputs.resource_dir && inputs.executable && inputs.executable->has_parent_path()) {
    fs::path script = strip_verbatim_prefix(*inputs.resource_dir / "engine/vantrel.mjs");
    fs::path node = strip_verbatim_prefix(inputs.executable->parent_path() / "vantrel-node");
    // Both files must pass, so half a bundle is not used.
    if (regular_file_at(script) && is_executable_file(node)) return Bundled{node, script};
  }
  std::vector<fs::path> candidates;
  if (inputs.executable && inputs.executable->has_parent_path())
    append_with_ancestors(candidates, inputs.executable->parent_path());
  // Ancestors of the executable come before those of the build directory, nearest first, so a
  // checkout that holds the running executable wins over the one it was built in.
  append_with_ancestors(candidates, inputs.build_source_dir);
  if (auto root = find_checkout_root(candidates)) return Checkout{*root};
  return std::nullopt;
}

std::optional<LaunchPlan> choose_launch_plan(const std::optional<fs::path>& resource_dir) {
  LaunchPlanInputs inputs;
  if (const char* root = std::getenv("VANTREL_REPO_ROOT")) inputs.repo_root_env = root;
  inputs.resource_dir = resource_dir;
  inputs.executable = current_executable();
  inputs.build_source_dir = VANTREL_BUILD_SOURCE_DIR;
  auto plan = choose_launch_plan_from(inputs);
  if (plan) log_fmt("Supervisor engine: {}", launch_plan_text(*plan));
  return plan;
}

std::string quoted_path(const fs::path& path) {
  std::string_view bytes = path.native();
  std::string out = "\"";
  while (!bytes.empty()) {
    size_t n = valid_prefix_char(bytes);
    if (n == 0) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes.front()));
      bytes.remove_prefix(1);
      continue;
    }
    // The prefix was just found to be one valid character, so the result has exactly one element.
    auto c = decode_utf8(bytes.substr(0, n));
    append_escaped(out, (*c)[0]);
    bytes.remove_prefix(n);
  }
  out += '"';
  return out;
}

std::string launch_plan_text(const LaunchPlan& plan) {
  if (const auto* checkout = std::get_if<Checkout>(&plan))
    return fmt::format("Checkout({})", quoted_path(checkout->root));
  const auto& bundled = std::get<Bundled>(plan);
  return fmt::format("Bundled {{ node: {}, script: {} }}", quoted_path(bundled.node),
                     quoted_path(bundled.script));
}

}  // namespace vantrel
