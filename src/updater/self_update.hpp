#pragma once

// Whether this installation can replace its own program file. Only a running
// AppImage whose folder this user may write to can (feed_install.hpp); a
// program that a Debian package installed is updated by the package manager,
// and any other copy the way it was installed. Start-up asks once, so that a
// build with a feed never downloads a package it could not install.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What decides it, read from the system.
struct ProgramFile {
  // The package's file list in dpkg's database names the running program.
  bool package_owned = false;
  // The AppImage the program runs from (APPIMAGE, through links), when that
  // is a regular file.
  std::optional<std::filesystem::path> appimage;
  // The AppImage's folder lets this user create and rename files in it.
  bool appimage_replaceable = false;
};

// appimage: APPIMAGE as read at start; executable: the running program's
// path; package: the Debian package that installs it; dpkg_info: the folder
// of dpkg's file lists. Anything unreadable counts as not there.
ProgramFile read_program_file(const std::optional<std::filesystem::path>& appimage,
                              const std::optional<std::filesystem::path>& executable,
                              std::string_view package,
                              const std::filesystem::path& dpkg_info = "/var/lib/dpkg/info");

// None when an update can be installed; else why not, in words for the
// update screen ("Updates are off in this build: {}").
std::optional<std::string> self_update_refusal(const ProgramFile& program, std::string_view package);

}  // namespace vantrel
