/*
 * Turns a menu item's id into either a direct call on the shell or one HTTP request run as a
 * spawned task. The four request items all end in send_once(), which looks up the Supervisor,
 * sends the request and logs a line if no reply comes; no result is passed back to the menu.
 */
#include "tray/tray_commands.hpp"

#include "util/log.hpp"

namespace vantrel {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

// One request, no retry: the next poll cycle shows its effect.
asio::awaitable<void> send_once(std::shared_ptr<TrayBackend> backend, http::verb method,
                                std::string path, std::string_view failure) {
  // backend and path live in the coroutine's frame until the task ends, but failure is only a
  // view, so callers pass string literals.
  auto connection = backend->read_discovery();
  // Without a Supervisor nothing is sent and nothing is logged.
  if (!connection) co_return;
  auto reply = co_await backend->request(*connection, method, std::move(path));
  // Only a missing reply is logged; the status inside a reply is not looked at.
  if (!reply) log_line(failure);
}

}  // namespace

asio::awaitable<void> send_workers_request(std::shared_ptr<TrayBackend> backend,
                                           std::string path) {
  return send_once(std::move(backend), http::verb::post, std::move(path),
                   "tray: the pause/resume request failed");
}

asio::awaitable<void> send_killswitch_request(std::shared_ptr<TrayBackend> backend,
                                              http::verb method) {
  return send_once(std::move(backend), method, "/killswitch",
                   "tray: the Stop all request failed");
}

void on_tray_menu_event(const TrayCommands& commands, std::string_view id) {
  if (id == "tray-open") {
    commands.actions->show_main_window(std::nullopt);
  } else if (id == "tray-inbox") {
    commands.actions->show_main_window(std::string("#/inbox"));
  } else if (id == "tray-pause") {
    commands.spawn("tray pause", send_workers_request(commands.backend, "/workers/pause"));
  } else if (id == "tray-resume") {
    commands.spawn("tray resume", send_workers_request(commands.backend, "/workers/resume"));
  } else if (id == "tray-stop-all") {
    commands.spawn("tray stop all", send_killswitch_request(commands.backend, http::verb::post));
  } else if (id == "tray-start") {
    commands.spawn("tray start again", send_killswitch_request(commands.backend, http::verb::delete_));
  } else if (id == "tray-quit") {
    commands.actions->quit();
  }
}

}  // namespace vantrel
