#pragma once

// Scripted Supervisor and shell for the tray's poll and commands.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/http/verb.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tray/tray_backend.hpp"

namespace vantrel::test {

struct SentRequest {
  std::string method;
  std::string path;
  friend bool operator==(const SentRequest&, const SentRequest&) = default;
};

class FakeTrayBackend : public TrayBackend {
 public:
  // Answers per read_discovery call in turn; the last one repeats.
  std::vector<bool> discoveries{true};
  // Replies by path; a path not listed gets no reply.
  std::map<std::string, SupervisorReply> replies;
  std::vector<SentRequest> sent;
  int discovery_reads = 0;
  // Runs first in each read_discovery (tests script their cycles from here).
  std::function<void(int reads)> on_discovery;

  void reply(const std::string& path, std::string body, uint16_t status = 200) {
    replies[path] = SupervisorReply{status, std::move(body)};
  }

  std::optional<SupervisorConnection> read_discovery() override {
    ++discovery_reads;
    if (on_discovery) on_discovery(discovery_reads);
    const size_t i = std::min(static_cast<size_t>(discovery_reads - 1), discoveries.size() - 1);
    if (!discoveries[i]) return std::nullopt;
    return SupervisorConnection{"http://127.0.0.1:9", "127.0.0.1", 9, "token"};
  }

  boost::asio::awaitable<std::optional<SupervisorReply>> request(
      const SupervisorConnection&, boost::beast::http::verb method, std::string path) override {
    sent.push_back({std::string(boost::beast::http::to_string(method)), path});
    auto it = replies.find(path);
    if (it == replies.end()) co_return std::nullopt;
    co_return it->second;
  }
};

class FakeTrayActions : public TrayActions {
 public:
  std::vector<std::optional<std::string>> shown;
  int quits = 0;
  TrayTheme theme = TrayTheme::Dark;

  void show_main_window(std::optional<std::string> route) override { shown.push_back(route); }
  void quit() override { ++quits; }
  TrayTheme main_window_theme() override { return theme; }
};

// Runs one coroutine to its end on a fresh io_context.
template <class T>
T run_task(boost::asio::awaitable<T> task) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  io.run();
  return future.get();
}

}  // namespace vantrel::test
