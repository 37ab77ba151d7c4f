#include "updater/self_update.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <system_error>

#include "updater/feed_install.hpp"
#include "util/files.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A package's file list: one path a line; a few hundred bytes for this one.
constexpr size_t k_max_file_list = 1u << 20;

bool listed_by(const fs::path& list, const fs::path& executable) {
  auto text = read_file_limited(list, k_max_file_list);
  if (!text) return false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.empty() || fs::path(line).filename() != executable.filename()) continue;
    // The list says /usr/bin or /bin as the package put it; either may be a
    // link to the other.
    std::error_code ec;
    if (line == executable.native() || fs::equivalent(fs::path(line), executable, ec)) return true;
  }
  return false;
}

}  // namespace

ProgramFile read_program_file(const std::optional<fs::path>& appimage,
                              const std::optional<fs::path>& executable, std::string_view package,
                              const fs::path& dpkg_info) {
  ProgramFile program;
  if (executable && !executable->empty() && !package.empty())
    program.package_owned = listed_by(dpkg_info / (std::string(package) + ".list"), *executable);
  if (appimage && !appimage->empty()) {
    std::error_code ec;
    fs::path target = fs::canonical(*appimage, ec);
    if (!ec && fs::is_regular_file(target, ec)) {
      program.appimage = target;
      // The new version is written beside the file and renamed over it.
      program.appimage_replaceable = ::access(target.parent_path().c_str(), W_OK | X_OK) == 0;
    }
  }
  return program;
}

std::optional<std::string> self_update_refusal(const ProgramFile& program, std::string_view package) {
  if (program.package_owned)
    return fmt::format(
        "this installation is updated by the system's package manager (the {} package), not by "
        "the app",
        package);
  if (!program.appimage) return std::string(k_cannot_update_itself);
  if (!program.appimage_replaceable)
    return fmt::format(
        "the app cannot replace {}, as this user may not write to its folder; install the new "
        "version the way this one was installed",
        program.appimage->string());
  return std::nullopt;
}

}  // namespace vantrel
