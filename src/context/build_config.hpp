#pragma once

// Values fixed at build time (config/app.json and the CMake update settings).

#include <span>
#include <string_view>

namespace vantrel::build_config {

extern const std::string_view product_name;
extern const std::string_view version;
extern const std::string_view identifier;
extern const std::string_view package_name;
extern const std::string_view description;
extern const std::string_view frontend_dist;
extern const std::string_view external_binary;
// "https://<host>/updates/{{channel}}/latest.json", or empty without a host.
extern const std::string_view update_endpoint;
extern const std::string_view update_pubkey;
extern const bool require_signed_version;
extern const std::string_view windows_install_mode;
const std::span<const std::string_view> bundle_icons();

}  // namespace vantrel::build_config
