/*
 * Tests the tray's polling at two levels. The cycle tests feed canned replies to tray_poll_cycle
 * and check the resulting status, the paused flag and the exact order of requests. The loop test
 * runs tray_poll_loop on an io_context, changes the answers at the start of each cycle through the
 * fake's discovery hook, and checks which states reach the view. Both rely on a cycle reading the
 * discovery exactly twice, first for the status and then for the workers.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_tray.hpp"
#include "tray/tray_poll.hpp"

namespace vantrel {
namespace {

using test::FakeTrayActions;
using test::FakeTrayBackend;
using test::SentRequest;

const SentRequest k_stop_all{"GET", "/killswitch"};
const SentRequest k_approvals{"GET", "/approvals?status=pending"};
const SentRequest k_workers{"GET", "/workers"};

// One scripted cycle. A path missing from replies stands for a request that gets no answer, which
// is different from an error reply with a body.
struct CycleCase {
  const char* name;
  // Answers to the discovery reads in order. A single entry serves both reads, as the {true} cases
  // show by still reaching the workers.
  std::vector<bool> discoveries;
  std::map<std::string, SupervisorReply> replies;
  TrayStatus status;
  bool paused;
  // Compared in order, so the stop-all question must come first, then the approvals, then the
  // workers.
  std::vector<SentRequest> sent;
};

SupervisorReply ok(std::string body) { return {200, std::move(body)}; }

// The stop-all answer decides first: when engaged, even under a 500 status, the approvals are
// skipped. Otherwise the approvals must be an array, whose length is the count, and anything else
// means down. The workers are asked only if the status is not down and the second discovery read
// succeeds. Paused needs a real JSON true, so the string "true" does not count.
TEST(TrayPollCycle, MapsTheSupervisorsAnswersToAStatusAndPausedFlag) {
  const std::vector<CycleCase> cases = {
      {"no discovery sends nothing", {false}, {}, TrayStatus::down(), false, {}},
      {"stop all engaged skips the approvals but asks the workers",
       {true},
       {{"/killswitch", ok(R"({"engaged":true})")},
        {"/approvals?status=pending", ok(R"({"approvals":[1]})")},
        {"/workers", ok(R"({"allPaused":true})")}},
       TrayStatus::all_stopped(), true, {k_stop_all, k_workers}},
      {"an error status with engaged true still counts",
       {true},
       {{"/killswitch", {500, R"({"engaged":true})"}}},
       TrayStatus::all_stopped(), false, {k_stop_all, k_workers}},
      {"no approvals pending",
       {true},
       {{"/killswitch", ok(R"({"engaged":false})")},
        {"/approvals?status=pending", ok(R"({"approvals":[]})")},
        {"/workers", ok(R"({"allPaused":false})")}},
       TrayStatus::nothing_needed(), false, {k_stop_all, k_approvals, k_workers}},
      {"two approvals of any kind, workers paused",
       {true},
       {{"/killswitch", ok(R"({"engaged":false})")},
        {"/approvals?status=pending", ok(R"({"approvals":[{"id":"a"},"b"]})")},
        {"/workers", ok(R"({"allPaused":true})")}},
       TrayStatus::needs_you(2), true, {k_stop_all, k_approvals, k_workers}},
      {"an unanswered stop-all question counts as not engaged",
       {true},
       {{"/approvals?status=pending", ok(R"({"approvals":[3]})")}},
       TrayStatus::needs_you(1), false, {k_stop_all, k_approvals, k_workers}},
      {"approvals null is down and the workers are not asked",
       {true},
       {{"/killswitch", ok(R"({"engaged":false})")},
        {"/approvals?status=pending", ok(R"({"approvals":null})")},
        {"/workers", ok(R"({"allPaused":true})")}},
       TrayStatus::down(), false, {k_stop_all, k_approvals}},
      {"no approvals reply is down: the Supervisor is not answering",
       {true},
       {{"/killswitch", ok(R"({"engaged":false})")}},
       TrayStatus::silent(), false, {k_stop_all, k_approvals}},
      {"error bodies everywhere are down, not paused",
       {true},
       {{"/killswitch", {401, R"({"error":"unauthorized"})"}},
        {"/approvals?status=pending", {401, R"({"error":"unauthorized"})"}},
        {"/workers", {401, R"({"error":"unauthorized"})"}}},
       TrayStatus::down(), false, {k_stop_all, k_approvals}},
      {"allPaused as a string is not paused",
       {true},
       {{"/killswitch", ok(R"({"engaged":false})")},
        {"/approvals?status=pending", ok(R"({"approvals":[]})")},
        {"/workers", ok(R"({"allPaused":"true"})")}},
       TrayStatus::nothing_needed(), false, {k_stop_all, k_approvals, k_workers}},
      {"no workers reply is not paused",
       {true},
       {{"/killswitch", ok(R"({"engaged":false})")},
        {"/approvals?status=pending", ok(R"({"approvals":[]})")}},
       TrayStatus::nothing_needed(), false, {k_stop_all, k_approvals, k_workers}},
      {"a Supervisor gone by the second read is not asked for its workers",
       {true, false},
       {{"/killswitch", ok(R"({"engaged":false})")},
        {"/approvals?status=pending", ok(R"({"approvals":[]})")},
        {"/workers", ok(R"({"allPaused":true})")}},
       TrayStatus::nothing_needed(), false, {k_stop_all, k_approvals}},
      {"a Supervisor found only by the second read leaves the status down",
       {false, true},
       {{"/workers", ok(R"({"allPaused":true})")}},
       TrayStatus::down(), false, {}},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTrayBackend backend;
    backend.discoveries = c.discoveries;
    backend.replies = c.replies;
    // The cycle takes the backend by reference, which works because run_task finishes the
    // coroutine before it returns.
    const TrayCycle cycle = test::run_task(tray_poll_cycle(backend));
    EXPECT_EQ(cycle.status.kind, c.status.kind);
    // The case without an approvals reply expects silent() and the one with null approvals expects
    // down(), so this flag is compared as well as the kind.
    EXPECT_EQ(cycle.status.not_answering, c.status.not_answering);
    EXPECT_EQ(cycle.status.count, c.status.count);
    EXPECT_EQ(cycle.paused, c.paused);
    EXPECT_EQ(backend.sent, c.sent);
    // Holds for every case, including those that end down. The loop test below uses this count to
    // find where a cycle starts.
    EXPECT_EQ(backend.discovery_reads, 2);
  }
}

class RecordingView : public TrayView {
 public:
  // Keeps each state in the order drawn, so an extra redraw shows up as an extra entry.
  std::vector<TrayState> drawn;
  void redraw(const TrayState& state) override { drawn.push_back(state); }
};

TEST(TrayPollLoop, RedrawsOnlyWhenTheStatusPausedFlagOrThemeChanged) {
  struct Step {
    std::string approvals;  // empty: no Supervisor
    TrayTheme theme;
  };
  // The tray starts down with the fallback theme, dark; the main window is light.
  const std::vector<Step> steps = {
      {"", TrayTheme::Light},
      {R"({"approvals":[1,2]})", TrayTheme::Light},
      {R"({"approvals":[1,2,3]})", TrayTheme::Light},
      {R"({"approvals":[]})", TrayTheme::Light},
      {R"({"approvals":[]})", TrayTheme::Light},
      {R"({"approvals":[]})", TrayTheme::Dark},
      {R"({"approvals":[]})", TrayTheme::Dark},
  };
  boost::asio::io_context io;
  auto backend = std::make_shared<FakeTrayBackend>();
  auto actions = std::make_shared<FakeTrayActions>();
  auto view = std::make_shared<RecordingView>();
  auto state = std::make_shared<SharedTrayState>(TrayState{TrayStatus::down(), false, TrayTheme::Dark});
  backend->reply("/killswitch", R"({"engaged":false})");
  backend->reply("/workers", R"({"allPaused":false})");
  int cycles = 0;
  // Captures by reference: a copy of the backend pointer inside its own callback would make the
  // backend keep itself alive.
  backend->on_discovery = [&](int reads) {
    // Reads are counted from 1, so odd ones open a cycle. Changing the answers on an even read
    // would alter them in the middle of a cycle.
    if (reads % 2 == 0) return;  // the second read of a cycle
    // Tested before steps is indexed, so an eighth cycle does not read past the seven steps. The
    // answers stay as the last step set them, so whatever is left of that cycle finds no change to
    // draw.
    if (cycles == static_cast<int>(steps.size())) {
      io.stop();
      return;
    }
    const Step& step = steps[static_cast<size_t>(cycles++)];
    // An empty approvals text hides the Supervisor for both reads, so the empty body stored on the
    // next line is not asked for in that step.
    backend->discoveries = {!step.approvals.empty()};
    backend->reply("/approvals?status=pending", step.approvals);
    actions->theme = step.theme;
  };
  boost::asio::co_spawn(io, tray_poll_loop(TrayPoll{backend, actions, view, state, std::chrono::milliseconds(0)}),
                        boost::asio::detached);
  io.run();

  // Makes sure all steps were played; otherwise a loop that ended early could be mistaken for one
  // that drew too little.
  ASSERT_EQ(cycles, static_cast<int>(steps.size()));
  std::vector<std::string> seen;
  for (const TrayState& s : view->drawn) {
    seen.push_back(tray_status_line(s.status, s.paused) +
                   (s.theme == TrayTheme::Dark ? " / dark" : " / light"));
  }
  // Seven steps give five redraws. The first differs from the starting state only in its theme,
  // the fifth and seventh repeat the step before them and draw nothing, and the sixth changes the
  // theme alone.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Supervisor not running / light",
                      "2 items need you / light",
                      "3 items need you / light",
                      "Nothing needs you / light",
                      "Nothing needs you / dark",
                  }));
  EXPECT_EQ(state->get().theme, TrayTheme::Dark);
}

}  // namespace
}  // namespace vantrel
