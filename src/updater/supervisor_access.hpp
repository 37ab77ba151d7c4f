#pragma once

// What the updater needs of Supervisor control, behind a seam so app/ wires
// in the real operations and tests use fakes.

#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>

namespace vantrel {

struct SupervisorHttpReply {
  unsigned status = 0;
  std::string body;
};
struct NoSupervisor {};  // no usable discovery: none is running
struct NoReply {};       // a transport failure or a passed deadline
using SupervisorAnswer = std::variant<NoSupervisor, NoReply, SupervisorHttpReply>;

class SupervisorAccess {
 public:
  virtual ~SupervisorAccess() = default;

  // supervisor_status(control).owned_by_app: the running Supervisor was
  // started by this application. Takes "supervisor lock" briefly.
  virtual bool owned_by_app() = 0;

  // stop_supervisor(control): blocks until a Supervisor this application
  // started has ended; one it only attached to keeps running.
  virtual void stop_supervisor() = 0;

  // read_discovery(home), then one request through supervisor_request with
  // its own deadlines; path is under "/api/v1". Runs on the awaiting
  // coroutine's executor.
  virtual boost::asio::awaitable<SupervisorAnswer> request(std::string method, std::string path) = 0;
};

}  // namespace vantrel
