/*
 * Asks the Supervisor for its task list and reduces the answer to idle, busy with a count, or
 * unknown. The coroutine only sends the request; a separate function without I/O judges the
 * answer. The blocking form drives that same coroutine on a private io_context, so both forms
 * follow the same rules.
 */
#include "updater/task_activity.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string_view>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "util/strict_json.hpp"

namespace vantrel {
namespace {

namespace asio = boost::asio;

// A task in one of these states holds an installation back; every other
// state, known or not, does not.
constexpr std::array<std::string_view, 7> k_active_states{
    "triaged", "planned", "in_progress", "checks", "local_review", "claude_review", "shipping"};

bool is_active(std::string_view state) {
  for (auto active : k_active_states) {
    if (state == active) return true;
  }
  return false;
}

}  // namespace

std::string task_activity_text(const TaskActivity& activity) {
  switch (activity.kind) {
    case TaskActivity::Kind::idle: return "Idle";
    case TaskActivity::Kind::busy: return fmt::format("Busy({})", activity.count);
    case TaskActivity::Kind::unknown: break;
  }
  return "Unknown";
}

TaskActivity task_activity_from_answer(const SupervisorAnswer& answer) {
  // Tested first because `get_if` below gives null for NoSupervisor as well as NoReply, and only
  // the first of them means that nothing can be running.
  if (std::holds_alternative<NoSupervisor>(answer)) return TaskActivity::idle();
  const auto* reply = std::get_if<SupervisorHttpReply>(&answer);
  if (reply == nullptr || reply->status != 200) return TaskActivity::unknown();
  auto parsed = parse_strict_json(reply->body);
  if (!parsed || !parsed->is_object()) return TaskActivity::unknown();
  auto tasks = parsed->find("tasks");
  if (tasks == parsed->end() || !tasks->is_array()) return TaskActivity::unknown();
  uint64_t active = 0;
  for (const auto& task : *tasks) {
    // One malformed entry voids the whole answer, even after active tasks were counted: a list of
    // {"state":"checks"} and 5 gives unknown, not busy(1).
    if (!task.is_object()) return TaskActivity::unknown();
    auto state = task.find("state");
    if (state == task.end() || !state->is_string()) return TaskActivity::unknown();
    if (is_active(state->get_ref<const std::string&>())) ++active;
  }
  // An empty list is idle; the states "checks", "shipping" and an unlisted one give busy(2).
  return active > 0 ? TaskActivity::busy(active) : TaskActivity::idle();
}

asio::awaitable<TaskActivity> any_task_running(SupervisorAccess& supervisor) {
  std::string method = "GET";
  std::string path = "/tasks";
  SupervisorAnswer answer = co_await supervisor.request(std::move(method), std::move(path));
  co_return task_activity_from_answer(answer);
}

TaskActivity any_task_running_blocking(SupervisorAccess& supervisor,
                                       std::chrono::steady_clock::duration deadline) {
  asio::io_context runtime(1);
  std::optional<TaskActivity> answer;
  asio::co_spawn(
      runtime,
      [&]() -> asio::awaitable<void> { answer = co_await any_task_running(supervisor); },
      asio::detached);
  // Past the deadline the question is dropped with the runtime, whatever
  // the peer does.
  runtime.run_for(deadline);
  // Still empty when the deadline passed first or the coroutine threw, since `detached` drops the
  // exception. `run_for` returns early once the coroutine has ended, so a quick answer does not
  // wait out the deadline.
  return answer.value_or(TaskActivity::unknown());
}

}  // namespace vantrel
