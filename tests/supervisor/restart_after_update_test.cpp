#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "standin_fixture.hpp"

namespace vantrel {
namespace {

class RestartAfterUpdate : public testing::StandinTest {};

TEST_F(RestartAfterUpdate, StartsTheSupervisorAgainAndLogsTheState) {
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  ::testing::internal::CaptureStderr();
  restart_supervisor_after_update(c);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[vantrel-desktop] started the Supervisor (pid "), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("[vantrel-desktop] updates: Supervisor restarted after the update (Starting)\n") ||
              log.ends_with("[vantrel-desktop] updates: Supervisor restarted after the update (Running)\n"))
      << log;
  stop_supervisor(*c);
}

TEST_F(RestartAfterUpdate, ReportsAFailedStartOnlyThroughTheState) {
  ::setenv("VANTREL_NODE", "/nonexistent/node", 1);
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  ::testing::internal::CaptureStderr();
  restart_supervisor_after_update(c);
  // An exact match: no "started" line and no separate error text may appear. SetUp sets
  // VANTREL_NODE again, so the bad path does not reach the next test of this fixture.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] updates: Supervisor restarted after the update (Failed)\n");
}

}  // namespace
}  // namespace vantrel
