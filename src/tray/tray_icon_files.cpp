#include "tray/tray_icon_files.hpp"

#include <stdlib.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "tray/tray_image.hpp"
#include "util/files.hpp"

namespace vantrel {

namespace fs = std::filesystem;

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
  return "vantrel-tray";
}

fs::path tray_icon_base_dir() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

Result<TrayIconFiles> write_tray_icon_files(const fs::path& base) {
  // mkdtemp makes the folder 0700 with a name nobody else could have chosen.
  std::string pattern = (base / "vantrel-tray-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(fmt::format("cannot make a folder in {}: {}", base.string(), errno_text(errno)));
  }
  TrayIconFiles files{fs::path(pattern)};
  constexpr std::array kinds{TrayStatusKind::Down, TrayStatusKind::NothingNeeded,
                             TrayStatusKind::NeedsYou, TrayStatusKind::AllStopped};
  for (TrayStatusKind kind : kinds) {
    auto png = encode_png(tray_picture(kind));
    if (!png) return fail(png.error());
    const fs::path file = files.folder / (tray_icon_name(kind) + ".png");
    if (auto written = write_file_atomic(file, *png, 0600); !written) {
      return fail(fmt::format("cannot write {}: {}", file.string(), written.error()));
    }
  }
  return files;
}

}  // namespace vantrel
