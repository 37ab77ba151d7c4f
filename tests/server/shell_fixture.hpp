/*
 * Starts a server on a port the system picks, with one event loop for connections and a separate
 * pool for capability calls, and sends it raw HTTP requests. A test first puts its answers into
 * the fakes' Scripted members, then sends a request; the scripted method adds the call to its
 * CallLog and then throws or returns the answer. The test thread and the pool share these members,
 * so both classes lock a mutex on each access.
 */
#pragma once

// The real server over scripted capabilities, for the shell endpoints: each
// fake answers what the test set and records what the server asked, so a
// test sees both the reply on the wire and the call behind it.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/fakes.hpp"
#include "server/listener.hpp"
#include "server/raw_client.hpp"
#include "server/run_server.hpp"

namespace vantrel::server::testing {

// Calls as text, in the order made; safe across the pool and the test.
class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
  // Returns a copy made under the lock, so the test can walk it while the pool adds further calls.
  std::vector<std::string> calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

// One answer, set by the test before a request and read on the pool.
template <class T>
class Scripted {
 public:
  explicit Scripted(T value) : m_value(std::move(value)) {}
  void set(T value) {
    std::lock_guard lock(m_mutex);
    m_value = std::move(value);
  }
  // The value is copied, not used up: it answers every later call until set() replaces it.
  T get() const {
    std::lock_guard lock(m_mutex);
    return m_value;
  }

 private:
  mutable std::mutex m_mutex;
  T m_value;
};

// Stands for a capability that throws instead of returning a failure; the endpoint tests expect a
// 500 with the code "internal" for it.
struct Boom : std::runtime_error {
  Boom() : std::runtime_error("the capability blew up") {}
};

class ScriptedDesktop final : public DesktopHost {
 public:
  nlohmann::ordered_json supervisor_status() override { return snapshot("supervisor_status"); }
  nlohmann::ordered_json start_supervisor() override { return snapshot("start_supervisor"); }
  std::optional<std::string> read_last_state() override {
    call("read_last_state");
    return saved.get();
  }
  Status write_last_state(std::string_view body) override {
    // Only the size goes into the log; the text itself is kept in written, and only if the call
    // did not throw.
    call("write_last_state " + std::to_string(body.size()));
    written.set(std::string(body));
    return write_outcome.get();
  }
  void clear_last_state() override { call("clear_last_state"); }
  bool keep_running() override {
    call("keep_running");
    return keep.get();
  }
  KeepRunningWrite set_keep_running(bool on) override {
    call(on ? "set_keep_running true" : "set_keep_running false");
    return keep_write.get().value_or(KeepRunningWrite{on, {}});
  }

  CallLog log;
  Scripted<bool> throws{false};
  Scripted<nlohmann::ordered_json> status{nlohmann::ordered_json()};
  Scripted<std::optional<std::string>> saved{std::nullopt};
  Scripted<std::string> written{""};
  Scripted<Status> write_outcome{Status()};
  Scripted<bool> keep{false};
  // Nothing: the write succeeds and the value given is in force.
  Scripted<std::optional<KeepRunningWrite>> keep_write{std::nullopt};

 private:
  // The call is recorded before the throw, so a test can see a failed call too. Each override of
  // this class goes through here, directly or by way of snapshot().
  void call(const std::string& name) {
    log.add(name);
    if (throws.get()) throw Boom();
  }
  nlohmann::ordered_json snapshot(const char* name) {
    call(name);
    return status.get();
  }
};

class ScriptedNotifier final : public Notifier {
 public:
  // The order matters: the log entry comes before the wait, so a test can tell that the call has
  // begun while the gate still holds it, and a throwing call does not wait at all.
  std::optional<NotifyError> show(std::string_view title, std::string_view body) override {
    log.add(std::string(title) + "|" + std::string(body));
    if (throws.get()) throw Boom();
    if (gate) gate->wait();
    return answer.get();
  }
  CallLog log;
  Scripted<bool> throws{false};
  Scripted<std::optional<NotifyError>> answer{std::nullopt};
  // When set, show() waits here: a call that is still on the pool.
  std::latch* gate = nullptr;
};

class ScriptedDialogs final : public FileDialogs {
 public:
  Result<std::optional<std::string>> save_file(std::string_view) override {
    return fail("not scripted");
  }
  Status open_path(std::string_view) override { return fail("not scripted"); }
  Result<std::optional<std::string>> pick_folder(std::string_view title) override {
    log.add(std::string(title));
    if (throws.get()) throw Boom();
    return answer.get();
  }
  CallLog log;
  Scripted<bool> throws{false};
  Scripted<Result<std::optional<std::string>>> answer{std::optional<std::string>()};
};

class ScriptedOpener final : public WindowOpener {
 public:
  Result<WindowOpened> open(const Spec& spec) override {
    // y is read whenever x is set, so a spec must carry both or neither. With both, the entry
    // reads like "chat c-1 1000x800 at 10,20".
    std::string position = spec.x ? fmt::format(" at {},{}", *spec.x, *spec.y) : "";
    log.add(fmt::format("{} {} {}x{}{}", spec.kind == Spec::Kind::chat ? "chat" : "task", spec.id,
                        spec.width, spec.height, position));
    if (throws.get()) throw Boom();
    return answer.get();
  }
  CallLog log;
  Scripted<bool> throws{false};
  Scripted<Result<WindowOpened>> answer{WindowOpened{}};
};

// The desktop host is part of the state in both cases; desktop_only leaves the notifier, dialogs
// and opener out of it.
enum class Installed { all, desktop_only };

// One worker thread serves every connection, so a capability call that
// blocked it would stall the next request; the pool has two threads.
class ShellServer {
 public:
  explicit ShellServer(Installed installed = Installed::all) {
    // Port 0 lets the system choose a free port. The real number is read back before the listener
    // is moved into the coroutine, because the state and the session are built with it.
    Result<Listener> listener = Listener::bind(0);
    if (!listener.ok()) throw std::runtime_error(listener.error());
    m_port = listener->port();
    auto state = std::make_shared<ServerState>(
        build_server_state(m_port, std::make_shared<NoUpstream>(), std::make_shared<NoAssets>(),
                           desktop, std::make_shared<Session>(m_port)));
    if (installed == Installed::all) {
      state->notifier = notifier;
      state->dialogs = dialogs;
      state->window_opener = opener;
    }
    m_state = state;
    boost::asio::co_spawn(m_loops.loop(0), run_server(std::move(*listener), m_state, m_pool.get_executor(), m_loops),
                          boost::asio::detached);
  }
  // The loops are stopped first, then join() waits for calls already on the pool. A call still
  // held at a gate would keep it waiting, so a test has to release the gate before the server
  // goes.
  ~ShellServer() {
    m_loops.stop();
    m_pool.join();
  }
  ShellServer(const ShellServer&) = delete;
  ShellServer& operator=(const ShellServer&) = delete;

  uint16_t port() const { return m_port; }

  // The request as the page's own window sends it.
  std::string request(std::string_view method, std::string_view path, std::string_view body = "",
                      bool with_length = true) const {
    std::string raw = fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nCookie: {}={}\r\n",
                                  method, path, m_port, m_state->session->cookie_name(),
                                  m_state->session->secret());
    // Left out when a test writes its own length header into the head.
    if (with_length) raw += fmt::format("Content-Length: {}\r\n", body.size());
    return raw + "\r\n" + std::string(body);
  }

  // Each call opens its own connection, so it can run while another client waits for a reply. No
  // reply at all becomes an exception, which fails the test.
  RawResponse send(std::string_view method, std::string_view path, std::string_view body = "") {
    RawClient client(m_port);
    client.send(request(method, path, body));
    std::optional<RawResponse> reply = client.read_response(method == "HEAD");
    if (!reply) throw std::runtime_error(fmt::format("no reply to {} {}", method, path));
    return *reply;
  }

  // Members are destroyed in reverse order, so the fixture's hold on the fakes, declared before
  // the loops and the pool, outlasts both.
  std::shared_ptr<ScriptedDesktop> desktop = std::make_shared<ScriptedDesktop>();
  std::shared_ptr<ScriptedNotifier> notifier = std::make_shared<ScriptedNotifier>();
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<ScriptedOpener> opener = std::make_shared<ScriptedOpener>();

 private:
  EventLoops m_loops{1};
  boost::asio::thread_pool m_pool{2};
  std::shared_ptr<const ServerState> m_state;
  uint16_t m_port = 0;
};

}  // namespace vantrel::server::testing
