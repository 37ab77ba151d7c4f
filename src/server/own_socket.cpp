#include "server/own_socket.hpp"

#include <boost/asio/detail/socket_ops.hpp>
#include <boost/version.hpp>

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The socket's state flags live in the implementation Asio keeps apart from
// the public interface; a member pointer formed in a derived class reaches it.
struct StateAccess : tcp::socket {
  static auto implementation() { return &StateAccess::impl_; }
};

static_assert(BOOST_VERSION >= 108100 && BOOST_VERSION < 109000,
              "the Asio socket state flags are checked against Boost 1.81 to 1.89");

}  // namespace

boost::system::error_code assign_own_socket(tcp::socket& socket, const tcp& protocol, int fd) {
  boost::system::error_code ec;
  socket.assign(protocol, fd, ec);
  if (ec) return ec;
  namespace ops = asio::detail::socket_ops;
  auto& state = (socket.*StateAccess::implementation()).get_implementation().state_;
  state = static_cast<ops::state_type>((state | ops::internal_non_blocking) & ~ops::possible_dup);
  return ec;
}

}  // namespace vantrel::server
