/*
 * Assembles window options and acts on what a page tries to open. build_window adds the global
 * scripts and attaches callbacks that lead to allow_navigation and handle_new_window, which carry
 * out the navigation policy's verdicts. Popups are made through build_window again with the same
 * base URL, so the same rules hold for their pages. The opener for detached windows is supplied
 * from outside and can be replaced at run time.
 */
#include "window/window_builder.hpp"

#include <fmt/format.h>

#include <mutex>

#include "platform/app.hpp"
#include "platform/main_thread.hpp"
#include "util/log.hpp"
#include "window/page_globals.hpp"

namespace vantrel {
namespace {

std::mutex g_opener_mutex;
DetachedWindowOpener g_detached_opener;  // guarded by g_opener_mutex

}  // namespace

// The counter is created on first use and shared by reference, so a caller that changes it also
// shifts the labels that follow.
std::atomic<uint64_t>& view_counter() {
  static std::atomic<uint64_t> counter{0};
  return counter;
}

// The atomic increment returns the new value, so the first label is "view-1" and simultaneous
// calls get different ones.
std::string next_view_label() { return fmt::format("view-{}", ++view_counter()); }

platform::WindowOptions build_window(std::string_view label, std::string_view url,
                                     std::string_view base_url) {
  platform::WindowOptions o;
  o.label = std::string(label);
  o.url = std::string(url);
  o.title = std::string(k_window_title);
  o.background = k_window_background;
  o.top_frame_scripts.push_back(shell_globals_script(current_shell_build()));
  o.top_frame_scripts.push_back(window_label_script(label));
  o.additional_browser_args = std::string(k_additional_browser_args);
  // The base URL is copied into the callback, because the view passed in may no longer be valid
  // when a navigation happens.
  o.on_navigation = [base = std::string(base_url)](const std::string& target, bool user_started) {
    return allow_navigation(target, base, user_started);
  };
  o.on_new_window = [base = std::string(base_url)](const std::string& target, bool user_started) {
    handle_new_window(target, base, user_started);
  };
  return o;
}

bool allow_navigation(std::string_view url, std::string_view base_url, bool user_started) {
  if (decide_navigation(url, base_url) == NavigationVerdict::allow) return true;
  leave_application(url, user_started);
  return false;
}

void handle_new_window(std::string_view url, std::string_view base_url, bool user_started) {
  NewWindowDecision d = decide_new_window(url, base_url);
  switch (d.verdict) {
    case NewWindowVerdict::leave:
      leave_application(url, user_started);
      return;
    case NewWindowVerdict::refuse:
      debug_log("refused a new window for an API address");
      return;
    case NewWindowVerdict::detached: {
      DetachedWindowOpener opener;
      {
        std::lock_guard lock(g_opener_mutex);
        // Copied under the lock and called after it is released, so an opener that itself sets a
        // new opener cannot deadlock.
        opener = g_detached_opener;
      }
      if (opener) {
        // decide_new_window fills in the route with each detached verdict, which is what makes
        // this dereference valid.
        opener(*d.route);
        return;
      }
      // With no opener installed, a detached route opens as an ordinary popup at the same address.
      break;
    }
    case NewWindowVerdict::popup:
      break;
  }
  open_popup_window(std::string(url), std::string(base_url));
}

void open_popup_window(std::string url, std::string base_url) {
  // Never built inside the web view's own signal: the window comes a turn later.
  platform::post_to_main([url = std::move(url), base_url = std::move(base_url)] {
    // A label is used up even when creation fails: after a failed "view-3" the next window is
    // "view-4".
    std::string label = next_view_label();
    platform::WindowOptions o = build_window(label, url, base_url);
    o.inner_size = {900, 700};
    o.min_inner_size = platform::Size{480, 360};
    auto built = platform::App::get().create_window(std::move(o));
    if (!built) log_fmt("could not open a window: {}", built.error());
  });
}

void set_detached_window_opener(DetachedWindowOpener opener) {
  std::lock_guard lock(g_opener_mutex);
  g_detached_opener = std::move(opener);
}

}  // namespace vantrel
