/*
 * Converts a file chooser's answer, either a plain path or a URL, to a local path, or says why it
 * is not one.
 */
#include "platform/file_location.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

namespace vantrel::platform {

Result<std::string> location_to_path(std::string_view location) {
  if (location.starts_with('/')) return std::string(location);
  auto url = boost::urls::parse_uri(location);
  if (!url) return fail(fmt::format("not a file location: {}", url.error().message()));
  if (url->scheme() != "file")
    return fail(fmt::format("not a local file ({} location)", std::string(url->scheme())));
  std::string host = url->host();
  if (!host.empty() && host != "localhost")
    return fail(fmt::format("a file on another host ({})", host));
  std::string path = url->path();  // decoded
  // An escaped %00 decodes to a NUL, which would cut the path short in C calls.
  if (path.empty() || path.find('\0') != std::string::npos) return fail("not a file path");
  return path;
}

}  // namespace vantrel::platform
