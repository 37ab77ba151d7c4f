#include "supervisor/request.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "standin_fixture.hpp"

namespace vantrel {
namespace {

namespace net = boost::asio;
using boost::beast::http::verb;
using Headers = std::vector<std::pair<std::string, std::string>>;

std::optional<SupervisorReply> request(const SupervisorConnection& connection, verb method,
                                       std::string path) {
  net::io_context io;
  // Nothing runs until io.run(), which returns once the coroutine has finished. The future is
  // therefore ready at get(), which also rethrows an exception that escaped the coroutine.
  auto reply = net::co_spawn(io, supervisor_request(io.get_executor(), connection, method, std::move(path)),
                             net::use_future);
  io.run();
  return reply.get();
}

class SupervisorRequest : public testing::StandinTest {
 protected:
  SupervisorConnection start(std::vector<std::pair<std::string, std::string>> knobs = {}) {
    start_by_hand(testing::standin_dir() / "standin.mjs", std::move(knobs));
    auto connection = wait_for_discovery();
    EXPECT_TRUE(connection);
    // A function that returns a value cannot use ASSERT. If discovery failed, the test goes on
    // with an empty connection and fails at its own checks, instead of dereferencing an empty
    // optional.
    return connection.value_or(SupervisorConnection{});
  }
  // The tests count on this query not appearing in the list itself: three requests must give a
  // size of 3.
  nlohmann::json recorded(const SupervisorConnection& connection) {
    return testing::standin_control(connection, "/__standin/requests")["requests"];
  }
};

TEST_F(SupervisorRequest, SendsExactlyTheHostAndAuthorizationHeaders) {
  auto connection = start();
  auto reply = request(connection, verb::get, "/health");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(nlohmann::json::parse(reply->body)["ok"], true);

  reply = request(connection, verb::get, "/approvals?status=pending");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"approvals":[]})");
  reply = request(connection, verb::post, "/killswitch");
  ASSERT_TRUE(reply);
  EXPECT_EQ(nlohmann::json::parse(reply->body)["engaged"], true);

  auto requests = recorded(connection);
  ASSERT_EQ(requests.size(), 3u);
  // Compared as an ordered list of pairs, so the order and the lower-case names matter too, and an
  // extra header such as user-agent would fail the test.
  const Headers expected{{"host", fmt::format("127.0.0.1:{}", connection.port)},
                         {"authorization", "Bearer " + connection.token}};
  EXPECT_EQ(requests[0]["method"], "GET");
  // The caller passes "/health"; the "/api/v1" prefix is added by supervisor_request.
  EXPECT_EQ(requests[0]["target"], "/api/v1/health");
  EXPECT_EQ(requests[0]["headers"].get<Headers>(), expected);
  EXPECT_EQ(requests[1]["target"], "/api/v1/approvals?status=pending");
  EXPECT_EQ(requests[1]["headers"].get<Headers>(), expected);
  // An empty POST is framed with a zero length; nothing else is added.
  Headers post = expected;
  // Appended last because the comparison depends on order.
  post.emplace_back("content-length", "0");
  EXPECT_EQ(requests[2]["method"], "POST");
  EXPECT_EQ(requests[2]["headers"].get<Headers>(), post);
  EXPECT_EQ(requests[2]["bodyLength"], 0);
}

TEST_F(SupervisorRequest, ReturnsEveryStatusAsAReply) {
  auto connection = start();
  // A copy, so the later requests still carry the right token.
  auto wrong_token = connection;
  wrong_token.token = "not-the-token";
  auto reply = request(wrong_token, verb::get, "/tasks");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 401);
  reply = request(connection, verb::get, "/no/such/thing");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404);
  reply = request(connection, verb::delete_, "/killswitch");
  ASSERT_TRUE(reply);
  EXPECT_EQ(nlohmann::json::parse(reply->body)["engaged"], false);

  // A host name is resolved; the host header keeps the name.
  auto by_name = connection;
  by_name.host = "localhost";
  reply = request(by_name, verb::get, "/workers");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  // back() is the request just made, and [0][1] is the value of its first header, which is host.
  EXPECT_EQ(recorded(connection).back()["headers"][0][1], fmt::format("localhost:{}", connection.port));
}

TEST_F(SupervisorRequest, GivesNothingForATokenOrPathThatIsNotValidHttp) {
  auto connection = start();
  auto bad_token = connection;
  // The line break would end the authorization header and turn the rest into a header of its own,
  // so the request has to be refused before anything is written.
  bad_token.token = "abc\r\nx-injected: 1";
  EXPECT_FALSE(request(bad_token, verb::get, "/tasks"));
  // A request line is split at blanks, so a space in the path would break it. The next path lacks
  // its leading slash.
  EXPECT_FALSE(request(connection, verb::get, "/tasks with space"));
  EXPECT_FALSE(request(connection, verb::get, "tasks"));
  EXPECT_TRUE(recorded(connection).empty()) << "nothing was sent";
}

TEST_F(SupervisorRequest, GivesNothingOnARefusedPort) {
  // A port that was just free on the loopback address.
  net::io_context io;
  // Port 0 lets the system choose a free port. It has to be read before close(), after which
  // nothing listens there and a connection is refused.
  net::ip::tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  const uint16_t port = acceptor.local_endpoint().port();
  acceptor.close();
  EXPECT_FALSE(request(SupervisorConnection{"http://127.0.0.1", "127.0.0.1", port, "t"}, verb::get, "/tasks"));
}

TEST_F(SupervisorRequest, GivesNothingForAHungOrBrokenReply) {
  auto connection = start({{"VANTREL_STANDIN_HANG_PATH", "/tasks"},
                           {"VANTREL_STANDIN_CLOSE_PATH", "/workers"},
                           {"VANTREL_STANDIN_STALL_PATH", "/approvals"},
                           {"VANTREL_STANDIN_BIG_BODY_PATH", "/killswitch"}});
  EXPECT_FALSE(request(connection, verb::get, "/tasks")) << "no head within its limit";
  EXPECT_FALSE(request(connection, verb::get, "/workers")) << "closed before the body ended";
  EXPECT_FALSE(request(connection, verb::get, "/approvals?status=pending")) << "body stalled";
  EXPECT_FALSE(request(connection, verb::get, "/killswitch")) << "body over the limit";
  auto reply = request(connection, verb::get, "/health");
  ASSERT_TRUE(reply) << "other paths still answer";
  EXPECT_EQ(reply->status, 200);
}

}  // namespace
}  // namespace vantrel
