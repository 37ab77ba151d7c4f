/*
 * Lets a test steer the updater step by step. A test queues outcomes in ScriptedBackend, triggers
 * work through the control, and the updater's tasks then run on TestRuntime's threads and call the
 * fakes. Each backend call takes the next queued outcome and bumps a counter under a mutex; checks
 * and downloads then pause at a gate that the test can hold closed to observe the state in
 * between. UpdaterFixture ties the parts together, polls the status until it reaches what a test
 * expects, and opens the gates before the threads are joined.
 */
#pragma once

// A scripted feed backend, a fake Supervisor and a small runtime, so the
// state machine runs for real without a network, a Supervisor or a clock.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "home_fixture.hpp"
#include "updater/update_control.hpp"
#include "updater/updater_state.hpp"

namespace vantrel::testing_support {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Upper bound for anything a test waits for; reaching it fails the test.
inline constexpr auto k_patience = 10s;

// Blocks callers of pass() while closed.
class Gate {
 public:
  // Open by default, so tests that don't care about timing run straight through.
  explicit Gate(bool open = true) : m_open(open) {}
  void close() {
    std::lock_guard lock(m_mutex);
    m_open = false;
  }
  void open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_cv.notify_all();
  }
  // Answers false when stop was requested while waiting.
  bool pass(std::stop_token stop = {}) {
    std::unique_lock lock(m_mutex);
    std::stop_callback wake(stop, [&] { m_cv.notify_all(); });
    // The answer is also false when the gate stays closed for all of k_patience, and when a stop
    // was already requested while the gate is open.
    return m_cv.wait_for(lock, k_patience, [&] { return m_open || stop.stop_requested(); }) &&
           !stop.stop_requested();
  }
  void notify() { m_cv.notify_all(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_open;
};

// Each entry in `chunks` becomes one progress call, with `announced` passed along as the total
// every time. After that the download ends with `end`, by default a three-byte package.
struct DownloadScript {
  std::vector<uint64_t> chunks;
  std::optional<uint64_t> announced;
  std::variant<Package, FeedFailure> end = Package{'p', 'k', 'g'};
};

class ScriptedBackend : public UpdateBackend {
  template <class F>
  auto read(F f) -> decltype(f()) {
    // Test code reads the counters while runtime threads change them, so each getter copies its
    // value under the lock.
    std::lock_guard lock(m_mutex);
    return f();
  }

 public:
  CheckOutcome check(const std::vector<std::string>& urls) override {
    // The outcome is taken from the queue before the gate, so anything queued while this call is
    // held goes to a later check. An empty queue answers that there is no newer release.
    std::optional<CheckOutcome> next;
    {
      std::lock_guard lock(m_mutex);
      ++m_check_calls;
      m_check_urls = urls;
      if (!m_checks.empty()) {
        next = m_checks.front();
        m_checks.pop_front();
      }
    }
    m_cv.notify_all();
    // The lock has been released by now. Holding it here would block the counter getters and the
    // script functions for as long as the gate is closed.
    check_gate.pass();
    return next.value_or(NoNewerRelease{});
  }

  DownloadOutcome download(const ReleaseRecord& release, const DownloadProgress& progress,
                           std::stop_token cancel) override {
    // With nothing queued, the default script applies: no progress calls, then a successful
    // package.
    DownloadScript script;
    {
      std::lock_guard lock(m_mutex);
      ++m_download_calls;
      m_downloaded_version = release.version;
      if (!m_downloads.empty()) {
        script = m_downloads.front();
        m_downloads.pop_front();
      }
    }
    // Progress is reported without holding m_mutex, so the callback can't deadlock with code that
    // uses this backend.
    for (uint64_t chunk : script.chunks) progress(chunk, script.announced);
    {
      std::lock_guard lock(m_mutex);
      // Counted after the last chunk but before the gate, which gives a test a fixed point: the
      // progress is delivered and the download hasn't ended yet.
      ++m_download_ends;
    }
    m_cv.notify_all();
    // A cancel wins over the scripted end. A gate left closed past k_patience reports a cancelled
    // download as well.
    if (!download_gate.pass(cancel)) return DownloadCancelled{};
    if (auto* failure = std::get_if<FeedFailure>(&script.end)) return *failure;
    return std::get<Package>(script.end);
  }

  Status install(const ReleaseRecord& release, std::span<const uint8_t> package) override {
    Status result;
    {
      std::lock_guard lock(m_mutex);
      ++m_install_calls;
      m_installed_version = release.version;
      // The span only borrows the caller's bytes, so they are copied for tests to inspect after
      // the call.
      m_installed_bytes.assign(package.begin(), package.end());
      if (!m_installs.empty()) {
        result = m_installs.front();
        m_installs.pop_front();
      }
    }
    m_cv.notify_all();
    return result;
  }

  void restart() override {
    {
      std::lock_guard lock(m_mutex);
      ++m_restart_calls;
    }
    m_cv.notify_all();
  }

  // Outcomes are used in the order they were queued, one per call. Queue them before the action
  // that needs them, or the call falls back to its default.
  void script_check(CheckOutcome outcome) {
    std::lock_guard lock(m_mutex);
    m_checks.push_back(std::move(outcome));
  }
  void script_download(DownloadScript script) {
    std::lock_guard lock(m_mutex);
    m_downloads.push_back(std::move(script));
  }
  void script_install(Status result) {
    std::lock_guard lock(m_mutex);
    m_installs.push_back(std::move(result));
  }

  int check_calls() { return read([&] { return m_check_calls; }); }
  int download_calls() { return read([&] { return m_download_calls; }); }
  int install_calls() { return read([&] { return m_install_calls; }); }
  int restart_calls() { return read([&] { return m_restart_calls; }); }
  std::vector<std::string> check_urls() { return read([&] { return m_check_urls; }); }
  std::vector<uint8_t> installed_bytes() { return read([&] { return m_installed_bytes; }); }

  // The count is the total since this backend was created, not the number of calls since the wait
  // began.
  void wait_for_restarts(int n) { wait_until([&] { return m_restart_calls >= n; }); }

 private:
  // Blocks until `pred` holds over the counters (read under the lock), at
  // most k_patience.
  void wait_until(const std::function<bool()>& pred) {
    // The predicate runs with m_mutex held, so it has to read the members directly. Calling a
    // getter such as check_calls() from it would lock the same mutex twice.
    std::unique_lock lock(m_mutex);
    // A timeout marks the test as failed but doesn't end it; the lines after the wait still run.
    EXPECT_TRUE(m_cv.wait_for(lock, k_patience, pred)) << "the backend was not called as expected";
  }

 public:
  void wait_for_checks(int n) { wait_until([&] { return m_check_calls >= n; }); }
  // The n-th download has delivered its chunks and waits at download_gate.
  void wait_for_download_end(int n = 1) { wait_until([&] { return m_download_ends >= n; }); }

  Gate check_gate;
  Gate download_gate;

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<CheckOutcome> m_checks;
  std::deque<DownloadScript> m_downloads;
  std::deque<Status> m_installs;
  std::vector<std::string> m_check_urls;
  std::vector<uint8_t> m_installed_bytes;
  std::string m_downloaded_version;
  std::string m_installed_version;
  int m_download_ends = 0;
  int m_check_calls = 0;
  int m_download_calls = 0;
  int m_install_calls = 0;
  int m_restart_calls = 0;
};

// Gives the same answer to every request until a test sets another one, and starts out as if no
// Supervisor were there. It keeps only the most recent request, as method, space and path.
class FakeSupervisor : public SupervisorAccess {
 public:
  bool owned_by_app() override { return owned.load(); }
  void stop_supervisor() override { ++stop_calls; }
  asio::awaitable<SupervisorAnswer> request(std::string method, std::string path) override {
    // The coroutine doesn't suspend while it holds this lock, so it is released on the thread that
    // took it.
    std::lock_guard lock(m_mutex);
    ++m_requests;
    m_last = method + " " + path;
    co_return m_answer;
  }

  void answer(SupervisorAnswer a) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(a);
  }
  void answer_tasks(const std::string& body, unsigned status = 200) {
    answer(SupervisorHttpReply{status, body});
  }
  int requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  std::string last_request() {
    std::lock_guard lock(m_mutex);
    return m_last;
  }

  // Atomic because tests set and read these directly, without the mutex, while runtime threads may
  // be using them.
  std::atomic<bool> owned{false};
  std::atomic<int> stop_calls{0};

 private:
  std::mutex m_mutex;
  SupervisorAnswer m_answer = NoSupervisor{};
  int m_requests = 0;
  std::string m_last;
};

// One runtime thread and a blocking pool, as the shell has them.
class TestRuntime {
 public:
  // The work guard keeps io.run() from returning while there is nothing to do. The thread is the
  // last member, so it starts only once the context, the pool and the guard exist.
  TestRuntime() : m_guard(asio::make_work_guard(io)), m_thread([this] { io.run(); }) {}
  ~TestRuntime() {
    m_guard.reset();
    // Makes run() return even with timers pending; an hour-long wait from test_timing would
    // otherwise hold up the join.
    io.stop();
    m_thread.join();
    // Waits for blocking jobs still in progress, so a fake call held at a closed gate delays the
    // end of the test.
    pool.join();
  }
  asio::io_context io;
  asio::thread_pool pool{2};

 private:
  asio::executor_work_guard<asio::io_context::executor_type> m_guard;
  std::thread m_thread;
};

// The count ends in 123 milliseconds, so a timestamp cut to whole seconds would show up as a
// different number.
inline const std::chrono::system_clock::time_point k_now{std::chrono::milliseconds(1'700'000'000'123)};

inline UpdaterTiming test_timing() {
  // Long waits end only by `wake`; nothing depends on how fast this machine is.
  return UpdaterTiming{
      .start_delay = 0ms,
      .hour = 1h,
      .quiet_wait = 1h,
      .restart_delay = 0ms,
      .quit_query = 5s,
      .quit_install = 5s,
      .clock = [] { return k_now; },
  };
}

// The default release is complete, so a test names only the parts it cares about. The second field
// matches the current version that start() gives the updater.
inline ReleaseRecord release(std::string version, std::optional<std::string> notes = "Fixes",
                             std::optional<int64_t> published = 1'700'000'000) {
  return ReleaseRecord{std::move(version), "0.3.18", std::move(notes), published,
                       "https://updates.example.com/v.AppImage", "sig"};
}

class UpdaterFixture : public ::testing::Test {
 protected:
  // May be called again within a test to use other endpoints or a marker version. That replaces
  // the state and the control but keeps the home, the backend with its counters and queues, and
  // the runtime.
  void start(std::vector<std::string> endpoints = {"https://updates.example.com/{{channel}}/latest.json"},
             std::optional<std::string> updated_from = std::nullopt) {
    UpdaterServices services{"0.3.18", backend, supervisor, runtime.io.get_executor(),
                             runtime.pool.get_executor(), test_timing()};
    state = create_updater_state(std::move(services), home.path(), std::move(endpoints),
                                 std::move(updated_from));
    control = std::make_unique<EnabledUpdateControl>(state);
  }

  // Each test begins with an enabled updater on the default endpoint.
  void SetUp() override { start(); }

  void TearDown() override {
    // Let blocked fake calls finish before the runtime goes.
    backend->check_gate.open();
    backend->download_gate.open();
  }

  // Polls the status until `pred` holds, at most k_patience.
  nlohmann::json wait_status(const std::function<bool(const nlohmann::json&)>& pred) {
    auto deadline = std::chrono::steady_clock::now() + k_patience;
    nlohmann::json s = control->status();
    // Every round takes a fresh snapshot, and `pred` runs once more on the last one for the final
    // check, so it should have no side effects.
    while (!pred(s) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
      s = control->status();
    }
    EXPECT_TRUE(pred(s)) << "status never reached the expected state: " << s.dump();
    return s;
  }
  nlohmann::json wait_phase(std::string_view phase) {
    return wait_status([&](const nlohmann::json& s) { return s["phase"] == phase; });
  }
  // The status once no check or download task runs any more.
  void wait_idle_task() {
    auto deadline = std::chrono::steady_clock::now() + k_patience;
    // The flag is read through locked() because the task clears it on another thread.
    while (state->locked([](UpdaterGuarded& g) { return g.task_running; }) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(state->locked([](UpdaterGuarded& g) { return g.task_running; }));
  }

  // Runs a check that finds `found` and waits for the answer.
  void find(ReleaseRecord found) {
    // Queued before the check starts; otherwise the backend could answer that nothing newer
    // exists. check_gate has to be open, or the phase isn't reached in time.
    backend->script_check(std::move(found));
    control->check();
    wait_phase("available");
    // Reaching the phase doesn't prove that the task behind it has finished. Waiting for both lets
    // the next step start with no task running.
    wait_idle_task();
  }

  // Members are destroyed from the bottom up: control and state go first, then the runtime joins
  // its threads, and only after that do the fakes and the home directory go. Keep the runtime
  // below the fakes and the home so that its threads can't outlive them.
  TestHome home;
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
  std::shared_ptr<FakeSupervisor> supervisor = std::make_shared<FakeSupervisor>();
  TestRuntime runtime;
  std::shared_ptr<UpdaterState> state;
  std::unique_ptr<EnabledUpdateControl> control;
};

}  // namespace vantrel::testing_support
