#pragma once

// What a window may load. Pages navigate freely inside the loopback origin;
// everything else leaves the application through the system opener or is
// refused. The decisions are pure; open_external does the launching.

#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url_view.hpp>

namespace vantrel {

// Scheme, host and port (known defaults for http and https) all equal.
// Path, query, fragment and user info are not compared.
bool same_origin(const boost::urls::url_view& a, const boost::urls::url_view& b);
// Texts that do not parse as absolute URLs are never the same origin.
bool same_origin(std::string_view a, std::string_view b);

enum class NavigationVerdict {
  allow,       // inside the application, or a document a frame makes itself
  leave,       // refused here; handed to open_external
};

NavigationVerdict decide_navigation(std::string_view url, std::string_view base_url);

struct WindowRoute {
  std::string kind;
  std::string id;
};

enum class NewWindowVerdict {
  popup,     // a new application window at the address
  detached,  // a detached chat or task window (the "/#/window/{kind}/{id}" route)
  refuse,    // same origin but never a top-level page (agent-made files under /api/)
  leave,     // another origin: handed to open_external
};

struct NewWindowDecision {
  NewWindowVerdict verdict;
  std::optional<WindowRoute> route;  // for detached
};

NewWindowDecision decide_new_window(std::string_view url, std::string_view base_url);

enum class ExternalVerdict { launch, block };

struct ExternalDecision {
  ExternalVerdict verdict;
  // Scheme alone for a block, "scheme://host" for a launch: links can carry
  // one-time codes, so no whole address is ever logged.
  std::string log_text;
};

ExternalDecision decide_external(std::string_view url);

// http and https go to "xdg-open"; other schemes are refused and logged.
// Any thread.
void open_external(std::string_view url);

// Only the user sends the user elsewhere: a page's script (a preview's
// timer, say) could otherwise open any address in the browser unasked.
// Without a click or key the address is refused and logged as decide_external
// gives it. Any thread.
void leave_application(std::string_view url, bool user_started);

}  // namespace vantrel
