// Fuzzes the request path: bytes -> the HTTP parser -> the router with fake
// capabilities, request after request as a pipelining client would send
// them. In the input, "@C" stands for the session cookie, "@N" for the
// pending nonce and "@P" for the port, so the fuzzer can reach what lies
// behind the cookie check: the shell endpoints' bodies, previews and task
// files, with capabilities that answer at once.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/fakes.hpp"
#include "server/router.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::server;
namespace http = boost::beast::http;

constexpr uint16_t k_port = 51234;

// Answers every path with the page, as the real table does, after running
// the resolver's own path handling on an empty table.
class FuzzAssets final : public AssetSource {
 public:
  std::optional<Asset> get(std::string_view path) override {
    if (resolve_asset(AssetTable{}, path)) std::abort();
    std::string page = "<!doctype html><title>x</title>";
    return Asset{page, asset_mime_type(page, path)};
  }
};

class QuickNotifier final : public Notifier {
 public:
  std::optional<NotifyError> show(std::string_view, std::string_view) override {
    return std::nullopt;
  }
};

// The save dialog is cancelled; the opener and the folder dialog succeed.
class QuickDialogs final : public FileDialogs {
 public:
  Result<std::optional<std::string>> save_file(std::string_view) override {
    return std::optional<std::string>();
  }
  Status open_path(std::string_view) override { return {}; }
  Result<std::optional<std::string>> pick_folder(std::string_view) override {
    return std::optional<std::string>("/home/user/project");
  }
};

class QuickOpener final : public WindowOpener {
 public:
  Result<WindowOpened> open(const Spec& spec) override {
    if (spec.id.size() % 2) return WindowOpened{"No space left on device"};
    return WindowOpened{};
  }
};

struct Harness {
  boost::asio::io_context io;
  boost::asio::thread_pool pool{1};
  std::shared_ptr<ServerState> state = [] {
    auto s = testing::fake_state(k_port, std::make_shared<FuzzAssets>(),
                                 std::make_shared<testing::FakeUpdateControl>());
    s->notifier = std::make_shared<QuickNotifier>();
    s->dialogs = std::make_shared<QuickDialogs>();
    s->window_opener = std::make_shared<QuickOpener>();
    return s;
  }();
};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

void check_reply(const Reply& reply) {
  check(reply.status >= 100 && reply.status <= 599);
  for (const Header& h : reply.headers) {
    check(!h.name.empty() && is_header_text(h.name) && is_header_text(h.value));
    check(h.name.find_first_of(" \t:") == std::string::npos);
  }
  const std::string* type = reply.header("content-type");
  if (reply.status >= 400 && type && *type == "application/json") {
    auto body = nlohmann::json::parse(reply.body, nullptr, false);
    check(body.is_object() && body.size() == 2 && body.at("error").is_string() &&
          body.at("message").is_string());
  }
  if (reply.status == 303) check(reply.header("set-cookie") != nullptr);
}

std::string expand(std::string_view input, Harness& h) {
  std::string nonce = new_session_link(*h.state->session);
  nonce = nonce.substr(nonce.find('=') + 1);
  const std::string cookie = h.state->session->cookie_name() + "=" + h.state->session->secret();
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '@' && i + 1 < input.size()) {
      char key = input[i + 1];
      if (key == 'C' || key == 'N' || key == 'P') {
        out += key == 'C' ? cookie : key == 'N' ? nonce : std::to_string(k_port);
        ++i;
        continue;
      }
    }
    out += input[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* h = new Harness;
  const std::string input = expand(std::string_view(reinterpret_cast<const char*>(data), size), *h);
  std::string_view rest = input;
  for (int requests = 0; !rest.empty() && requests < 16; ++requests) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(64 * 1024);
    parser.eager(true);
    boost::beast::error_code ec;
    while (!ec && !parser.is_done() && !rest.empty())
      rest.remove_prefix(parser.put(boost::asio::buffer(rest.data(), rest.size()), ec));
    if (ec || !parser.is_done()) break;

    BufferedBody body(parser.get().body());
    Request request{parser.get(), body, h->pool.get_executor(), nullptr};
    auto done = boost::asio::co_spawn(h->io, route_request(h->state, request), boost::asio::use_future);
    h->io.restart();
    h->io.run();
    check_reply(done.get());
    if (!parser.get().keep_alive()) break;
  }
  return 0;
}
