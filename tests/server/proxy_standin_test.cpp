// The proxy in front of the stand-in engine: the page's placeholder never
// reaches the Supervisor, and the Supervisor's token never reaches the page.

#include <gtest/gtest.h>

#include "server/proxy_harness.hpp"
#include "supervisor/standin_fixture.hpp"

namespace vantrel::server::testing {
namespace {

class ProxyToStandin : public vantrel::testing::StandinTest {
 protected:
  vantrel::SupervisorConnection start() {
    start_by_hand(vantrel::testing::standin_dir() / "standin.mjs");
    auto connection = wait_for_discovery();
    EXPECT_TRUE(connection);
    // ASSERT_* cannot be used in a function that returns a value, so a failed discovery yields a
    // default connection and the caller's token check ends the test.
    return connection.value_or(vantrel::SupervisorConnection{});
  }
};

TEST_F(ProxyToStandin, SwapsTheCredentialsInBothDirections) {
  vantrel::SupervisorConnection standin = start();
  ASSERT_FALSE(standin.token.empty());
  ProxyServer server(SupervisorConnection{standin.host, standin.port, standin.token});

  RawClient page(server.port());
  page.send(server.head("GET /api/v1/tasks", "Authorization: Bearer via-proxy|Accept: application/json"));
  auto reply = page.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u) << reply->body;
  EXPECT_EQ(reply->body.find(standin.token), std::string::npos);
  for (const auto& [name, value] : reply->headers)
    EXPECT_EQ(value.find(standin.token), std::string::npos) << name;

  RawClient events(server.port());
  events.send(server.head("GET /api/v1/events",
                          "Connection: Upgrade|Upgrade: websocket|Sec-WebSocket-Version: 13|"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==|"
                          "Sec-WebSocket-Protocol: vantrel.v1, vantrel-token.via-proxy"));
  auto switching = events.read_response();
  ASSERT_TRUE(switching);
  EXPECT_EQ(switching->status, 101u);
  ASSERT_TRUE(switching->header("sec-websocket-protocol"));
  // The page offered two subprotocols; the one holding its placeholder must not be the one
  // selected.
  EXPECT_EQ(*switching->header("sec-websocket-protocol"), "vantrel.v1");
  for (const auto& [name, value] : switching->headers)
    EXPECT_EQ(value.find(standin.token), std::string::npos) << name;

  nlohmann::json recorded = vantrel::testing::standin_control(standin, "/__standin/requests")["requests"];
  ASSERT_FALSE(recorded.empty());
  const std::string cookie_name = "vantrel_session_" + std::to_string(server.port());
  // Without this flag the loop would pass even if the tasks request had never been recorded.
  bool saw_tasks = false;
  for (const auto& request : recorded) {
    const std::string text = request.dump();
    EXPECT_EQ(text.find("via-proxy"), std::string::npos) << text;
    EXPECT_EQ(text.find(cookie_name), std::string::npos) << text;
    if (request["target"] != "/api/v1/tasks") continue;
    saw_tasks = true;
    bool bearer = false;
    for (const auto& header : request["headers"])
      if (header[0] == "authorization") bearer = header[1] == "Bearer " + standin.token;
    EXPECT_TRUE(bearer) << text;
  }
  EXPECT_TRUE(saw_tasks);
}

}  // namespace
}  // namespace vantrel::server::testing
