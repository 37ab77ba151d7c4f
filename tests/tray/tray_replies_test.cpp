/*
 * Tables of reply bodies drive the three readers that turn a supervisor's answer into a value for
 * the tray. Each reader gives a value only for a body of the right shape and nullopt for the other
 * bodies, so "no usable answer" stays apart from false and from 0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tray/tray_replies.hpp"

namespace vantrel {
namespace {

TEST(TrayReplies, StopAllStateReadsOnlyABooleanEngaged) {
  struct Case {
    std::string body;
    std::optional<bool> engaged;
  };
  // Blanks around the object and an unknown key are let through. A repeated key is refused
  // although both its values are booleans, and so is anything after the closing brace.
  const Case cases[] = {
      {R"({"engaged":true})", true},
      {" \n{\"engaged\": false, \"since\": 12}\t", false},
      {R"({"engaged":"yes"})", std::nullopt},
      {R"({"engaged":1})", std::nullopt},
      {R"({"engaged":true,"engaged":false})", std::nullopt},
      {R"({"error":"internal","message":"boom"})", std::nullopt},
      {R"({"engaged":true} {})", std::nullopt},
      {R"([true])", std::nullopt},
      {"", std::nullopt},
      {"<html>502</html>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(read_stop_all_state(c.body), c.engaged);
  }
}

TEST(TrayReplies, PendingApprovalsCountArrayElementsOfAnyKind) {
  struct Case {
    std::string body;
    std::optional<size_t> count;
  };
  // An empty array is an answer, 0, while null or an object in its place is none. A repeated key
  // refuses the body even deep inside an element.
  const Case cases[] = {
      {R"({"approvals":[]})", 0},
      {R"({"approvals":[{"id":"a"}, 7]})", 2},
      {R"({"approvals":[null,"x",[1],{}], "total": 4})", 4},
      {R"({"approvals":null})", std::nullopt},
      {R"({"approvals":{}})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"approvals":[{"id":"a","id":"b"}]})", std::nullopt},
      {R"({"approvals":[]}])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(read_pending_approvals(c.body), c.count);
  }
}

TEST(TrayReplies, WorkersPausedNeedsABooleanAllPaused) {
  // An optional equals a bool only when it holds one, so nullopt could not pass for false here.
  EXPECT_EQ(read_workers_paused(R"({"workers":[],"allPaused":true})"), true);
  EXPECT_EQ(read_workers_paused(R"({"allPaused":false})"), false);
  EXPECT_EQ(read_workers_paused(R"({"allPaused":"true"})"), std::nullopt);
  EXPECT_EQ(read_workers_paused(R"({"workers":[]})"), std::nullopt);
}

}  // namespace
}  // namespace vantrel
