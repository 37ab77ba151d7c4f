/*
 * Sends raw HTTP requests through the router to the update endpoint and compares the reply, and
 * what the fake control recorded, with exact values. The fixture gives each test its own state and
 * control, and the requests carry that state's session cookie. Tests steer the outcome by setting
 * fields of the fake or by replacing the control in the state. A send returns only with the
 * finished reply, so the fake's record can be read right after it.
 */
#include "server/update_endpoint.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "server/fakes.hpp"
#include "server/route_harness.hpp"

namespace vantrel::server {
namespace {

using testing::fake_state;
using testing::FakeUpdateControl;
using testing::NoAssets;
using testing::RouteHarness;

// The port in the Host header is the 51234 that the fixture passes to fake_state; change the two
// together.
std::string request(const ServerState& state, const std::string& method, const std::string& target,
                    const std::string& body = "") {
  std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:51234\r\nCookie: " +
                    state.session->cookie_name() + "=" + state.session->secret() + "\r\n";
  // A POST states its length even without a body, as "Content-Length: 0". Other methods without a
  // body leave the header out.
  if (!body.empty() || method == "POST") raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return raw + "\r\n" + body;
}

class UpdateEndpoint : public ::testing::Test {
 protected:
  std::shared_ptr<FakeUpdateControl> m_control = std::make_shared<FakeUpdateControl>();
  // Must stay below m_control: members are initialized in declaration order, and this one takes
  // the control.
  std::shared_ptr<ServerState> m_state = fake_state(51234, std::make_shared<NoAssets>(), m_control);
  RouteHarness m_harness;

  Reply send(const std::string& method, const std::string& target, const std::string& body = "") {
    return m_harness.route(m_state, request(*m_state, method, target, body));
  }
};

TEST_F(UpdateEndpoint, RoutesSubPathsAndMethods) {
  struct Case {
    const char* method;
    const char* target;
    unsigned status;
    const char* body;   // exact reply body
    const char* call;   // what the control was asked, "" for nothing
  };
  // After the endpoint's own path a slash or a query changes nothing, and a doubled slash before
  // an action is accepted. The action itself must match exactly: both check/ and Check give 404. A
  // known path with the wrong method gives 405, an unknown one 404. The refused install still
  // shows "install" as its call, since the control itself refused it.
  const Case cases[] = {
      {"GET", "/__vantrel/shell/update", 200, R"({"channel":"stable","enabled":true,"phase":"idle"})", "status"},
      {"GET", "/__vantrel/shell/update/", 200, R"({"channel":"stable","enabled":true,"phase":"idle"})", "status"},
      {"GET", "/__vantrel/shell/update?x=1", 200, R"({"channel":"stable","enabled":true,"phase":"idle"})", "status"},
      {"POST", "/__vantrel/shell/update/check", 200, R"({"phase":"checking"})", "check"},
      {"POST", "/__vantrel/shell/update//check", 200, R"({"phase":"checking"})", "check"},
      {"POST", "/__vantrel/shell/update/cancel", 200, R"({"phase":"available"})", "cancel"},
      {"POST", "/__vantrel/shell/update/install", 409,
       R"({"error":"update_refused","message":"There is no update to install; check for one first."})", "install"},
      {"POST", "/__vantrel/shell/update/restart", 200, R"({"restarting":true})", "restart"},
      {"POST", "/__vantrel/shell/update", 405, R"({"error":"method_not_allowed","message":"Method not allowed"})", ""},
      {"HEAD", "/__vantrel/shell/update", 405, R"({"error":"method_not_allowed","message":"Method not allowed"})", ""},
      {"GET", "/__vantrel/shell/update/check", 405, R"({"error":"method_not_allowed","message":"Method not allowed"})", ""},
      {"PUT", "/__vantrel/shell/update/settings", 405, R"({"error":"method_not_allowed","message":"Method not allowed"})", ""},
      {"POST", "/__vantrel/shell/update/check/", 404, R"({"error":"not_found","message":"No such shell endpoint"})", ""},
      {"POST", "/__vantrel/shell/update/Check", 404, R"({"error":"not_found","message":"No such shell endpoint"})", ""},
      {"GET", "/__vantrel/shell/update/nope", 404, R"({"error":"not_found","message":"No such shell endpoint"})", ""},
  };
  for (const Case& c : cases) {
    // A new control for each row, so that a call recorded by an earlier row cannot satisfy or
    // spoil the rows that expect none.
    auto control = std::make_shared<FakeUpdateControl>();
    m_state->update_control = control;
    Reply reply = send(c.method, c.target);
    std::string label = std::string(c.method) + " " + c.target;
    EXPECT_EQ(reply.status, c.status) << label;
    EXPECT_EQ(reply.body, c.body) << label;
    EXPECT_EQ(control->last_call(), c.call) << label;
  }
}

TEST_F(UpdateEndpoint, PassesSettingsBodiesUpToTheLimit) {
  // The longest body accepted: 4096 bytes reach the control whole, and the one byte added below
  // gives 413.
  const std::string at_limit(4096, 'x');
  Reply saved = send("POST", "/__vantrel/shell/update/settings", at_limit);
  EXPECT_EQ(saved.status, 200u);
  EXPECT_EQ(saved.body, R"({"saved":4096})");
  EXPECT_EQ(m_control->settings_body, at_limit);

  Reply large = send("POST", "/__vantrel/shell/update/settings", at_limit + "x");
  EXPECT_EQ(large.status, 413u);
  EXPECT_EQ(large.body, R"({"error":"too_large","message":"Update settings are a few fields"})");

  // Well within the limit, so the refusal concerns the content: 400 here, where a refused install
  // or restart gives 409.
  Reply refused = send("POST", "/__vantrel/shell/update/settings", "refuse");
  EXPECT_EQ(refused.status, 400u);
  EXPECT_EQ(refused.body, R"({"error":"bad_request","message":"Bad settings: unknown key"})");
}

TEST_F(UpdateEndpoint, AnswersRefusedRestartsAndFailedTasks) {
  m_control->restart_error = "No installed update is waiting for a restart.";
  Reply restart = send("POST", "/__vantrel/shell/update/restart");
  EXPECT_EQ(restart.status, 409u);
  EXPECT_EQ(restart.body,
            R"({"error":"update_refused","message":"No installed update is waiting for a restart."})");

  // An exception thrown in the control must still end in a reply, here a 500, and not leave the
  // request unanswered.
  m_control->throw_on_install = true;
  Reply failed = send("POST", "/__vantrel/shell/update/install");
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body, R"({"error":"internal","message":"The update control failed"})");
}

TEST_F(UpdateEndpoint, RunsActionsOnTheBlockingPoolAndStatusInPlace) {
  send("GET", "/__vantrel/shell/update");
  // The harness routes on the calling thread, so equal ids mean that the status was read without a
  // detour through the pool.
  EXPECT_EQ(m_control->last_thread(), std::this_thread::get_id());
  send("POST", "/__vantrel/shell/update/check");
  // Makes sure that the thread compared next belongs to the check and not to the status call
  // before it.
  EXPECT_EQ(m_control->last_call(), "check");
  EXPECT_NE(m_control->last_thread(), std::this_thread::get_id());
}

TEST_F(UpdateEndpoint, AnswersUnavailableBeforeLookingAtPathOrMethod) {
  // With a control present, these POSTs would give 405 and 404. Getting 503 for both shows that
  // the missing control is noticed first.
  m_state->update_control = nullptr;
  for (const char* target : {"/__vantrel/shell/update", "/__vantrel/shell/update/nope"}) {
    Reply reply = send("POST", target);
    EXPECT_EQ(reply.status, 503u) << target;
    EXPECT_EQ(reply.body,
              R"({"error":"updates_unavailable","message":"This shell does not update itself"})");
  }
}

}  // namespace
}  // namespace vantrel::server
