#pragma once

// Detached chat and task windows: opening (or bringing back) one for a Spec,
// and keeping the remembered list in step with the window's life.

#include <memory>
#include <string>

#include "conversations/window_registry.hpp"
#include "platform/window.hpp"
#include "server/capabilities.hpp"

namespace vantrel {

inline constexpr std::string_view k_too_many_windows = "Too many windows are open; close one first";

struct ConversationOpenerState {
  std::string base_url;  // "http://127.0.0.1:{port}/"
  std::shared_ptr<WindowRegistry> registry;
};

// Any thread but never inside a GTK signal handler: builds on the main thread
// and waits for it (on the main thread itself it runs at once). An open window
// for the same chat or task is shown, unminimised and focused instead, and the
// file is left alone. A window that opened but whose list could not be saved
// says why.
Result<server::WindowOpened> open_conversation_window(const ConversationOpenerState& opener,
                                                      const Spec& spec);

// Main thread, for each event of a detached window.
void on_conversation_window_event(platform::Window& window, WindowRegistry& registry,
                                  const platform::WindowEvent& event);

// Main thread, when the boot watch has an answer for a detached window's
// page: booted, or not within its deadline. A page that misses it gets one
// reload; the second failure in a row drops the window from the list.
void on_conversation_page_boot(platform::Window& window, WindowRegistry& registry, bool booted);

// The server's WindowOpener.
class ConversationWindowOpener final : public server::WindowOpener {
 public:
  explicit ConversationWindowOpener(ConversationOpenerState state) : m_state(std::move(state)) {}
  Result<server::WindowOpened> open(const Spec& spec) override {
    return open_conversation_window(m_state, spec);
  }
  const ConversationOpenerState& state() const { return m_state; }

 private:
  ConversationOpenerState m_state;
};

}  // namespace vantrel
