/*
 * Sorts addresses into those a window may load, those that get a new window and those that go to
 * the system opener or nowhere. The decide functions turn texts into verdicts without side
 * effects, and both the navigation and the new-window decision compare the address with the base
 * URL's origin first. For an address that leaves, leave_application checks that the user started
 * it, and open_external asks decide_external before launching, so only http and https reach the
 * system.
 */
#include "window/navigation_policy.hpp"

#include <boost/url/parse.hpp>

#include <fmt/format.h>

#include "platform/opener.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

namespace urls = boost::urls;

// Lowers ASCII letters only, independent of the locale; other bytes pass unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<uint32_t> effective_port(const urls::url_view& u) {
  if (u.has_port() && !u.port().empty()) return u.port_number();
  std::string scheme = lower(u.scheme());
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

// The returned view points into text, so the caller must keep text alive while using it.
std::optional<urls::url_view> parse(std::string_view text) {
  auto u = urls::parse_uri(text);
  if (!u) return std::nullopt;
  return *u;
}

// Documents a frame builds for itself; they never leave the application.
bool frame_local_scheme(std::string_view scheme) {
  return scheme == "about" || scheme == "data" || scheme == "blob";
}

// The scheme as written before the first ":", lower-cased; empty when the
// text does not start with one.
std::string leading_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme = lower(url.substr(0, colon));
  // The check for a colon at position 0 guarantees that scheme[0] exists. "//host:80" gives
  // "//host", which does not start with a letter and so ends up empty.
  bool plain = (scheme[0] >= 'a' && scheme[0] <= 'z') &&
               scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") ==
                   std::string::npos;
  return plain ? scheme : std::string{};
}

std::optional<WindowRoute> window_route(const urls::url_view& u) {
  if (u.path() != "/" && !u.path().empty()) return std::nullopt;
  if (!u.has_fragment()) return std::nullopt;
  std::string fragment = u.fragment();
  constexpr std::string_view prefix = "/window/";
  if (fragment.rfind(prefix, 0) != 0) return std::nullopt;
  std::string_view rest = std::string_view(fragment).substr(prefix.size());
  auto slash = rest.find('/');
  // For "#/window/chat/42" the rest is "chat/42", giving kind "chat" and id "42"; "chat", "/42"
  // and "chat/" are turned down because both parts must be non-empty.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size()) return std::nullopt;
  std::string_view id = rest.substr(slash + 1);
  if (id.find('/') != std::string_view::npos) return std::nullopt;
  return WindowRoute{std::string(rest.substr(0, slash)), std::string(id)};
}

bool under_api(const urls::url_view& u) {
  // path() is percent-decoded, so an encoded spelling such as "/%61pi/x" matches too; the slash in
  // the prefix keeps "/apiary" out.
  std::string path = u.path();
  return path == "/api" || path.rfind("/api/", 0) == 0;
}

}  // namespace

bool same_origin(const urls::url_view& a, const urls::url_view& b) {
  if (lower(a.scheme()) != lower(b.scheme())) return false;
  if (a.has_authority() != b.has_authority()) return false;
  if (a.has_authority() && lower(a.encoded_host()) != lower(b.encoded_host())) return false;
  return effective_port(a) == effective_port(b);
}

bool same_origin(std::string_view a, std::string_view b) {
  auto ua = parse(a);
  auto ub = parse(b);
  return ua && ub && same_origin(*ua, *ub);
}

NavigationVerdict decide_navigation(std::string_view url, std::string_view base_url) {
  if (same_origin(url, base_url)) return NavigationVerdict::allow;
  // Uses the text before the colon, not the URL parser, because a frame's data address such as
  // "data:text/html,<b>" is not a valid URI and would fail to parse.
  if (frame_local_scheme(leading_scheme(url))) return NavigationVerdict::allow;
  return NavigationVerdict::leave;
}

NewWindowDecision decide_new_window(std::string_view url, std::string_view base_url) {
  auto u = parse(url);
  auto base = parse(base_url);
  if (!u || !base || !same_origin(*u, *base)) return {NewWindowVerdict::leave, std::nullopt};
  // Must come before the popup fallback, which accepts whatever same-origin address is left.
  if (under_api(*u)) return {NewWindowVerdict::refuse, std::nullopt};
  if (auto route = window_route(*u)) return {NewWindowVerdict::detached, std::move(route)};
  return {NewWindowVerdict::popup, std::nullopt};
}

ExternalDecision decide_external(std::string_view url) {
  auto u = parse(url);
  if (!u) {
    std::string scheme = leading_scheme(url);
    // A text that fails to parse is blocked even when it begins with "http:"; the log then gets
    // just "http".
    return {ExternalVerdict::block, scheme.empty() ? "an address that does not parse" : scheme};
  }
  std::string scheme = lower(u->scheme());
  if (scheme == "http" || scheme == "https")
    return {ExternalVerdict::launch, fmt::format("{}://{}", scheme, lower(u->encoded_host()))};
  return {ExternalVerdict::block, scheme};
}

void leave_application(std::string_view url, bool user_started) {
  if (user_started) {
    open_external(url);
    return;
  }
  log_fmt("refused a navigation the user did not start: {}", decide_external(url).log_text);
}

void open_external(std::string_view url) {
  ExternalDecision d = decide_external(url);
  if (d.verdict == ExternalVerdict::block) {
    log_fmt("blocked navigation to {}", d.log_text);
    return;
  }
  if (auto opened = platform::open_with_system(url); !opened)
    log_fmt("could not open {}: {}", d.log_text, opened.error());
}

}  // namespace vantrel
