/*
 * Connects WebKit's automation signals to a callback that builds windows. allow_automation enables
 * automation on the shared context, whose automation-started signal hooks each new session, and
 * the session's requests for a web view then run the callback. One heap record holding that
 * callback travels as signal data through both steps. The context comes from App, so App::init has
 * to run first.
 */
#include "platform/automation.hpp"

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/app.hpp"
#include "platform/main_thread.hpp"
#include "platform/window.hpp"
#include "util/log.hpp"

namespace vantrel::platform {
namespace {

struct Factory {
  std::function<Window*()> make_window;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  Window* window = static_cast<Factory*>(data)->make_window();
  if (window == nullptr || window->web_view() == nullptr) return nullptr;
  // WebKit takes this property only when a view is constructed, so a view built without it cannot
  // be converted here and the request is refused.
  if (!webkit_web_view_is_controlled_by_automation(window->web_view())) {
    log_line("automation: the window's web view is not marked as controlled by automation");
    return nullptr;
  }
  return window->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  log_fmt("automation session {} started", webkit_automation_session_get_id(session));
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(std::function<Window*()> make_window) {
  VANTREL_ASSERT_MAIN_THREAD();
  // Lives as long as the context, which lives for the process.
  auto* factory = new Factory{std::move(make_window)};
  WebKitWebContext* context = App::get().web_context();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), factory);
}

}  // namespace vantrel::platform
