#pragma once

// The tray's Supervisor side over the real discovery files and API client.

#include <filesystem>
#include <memory>

#include "tray/tray_backend.hpp"

namespace vantrel {

// Keeps its own copy of the home directory; nothing is cached between calls.
std::shared_ptr<TrayBackend> supervisor_tray_backend(std::filesystem::path home);

}  // namespace vantrel
