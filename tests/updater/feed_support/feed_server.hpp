/*
 * Starts a Python server over two pipes and waits for one line of JSON that names its ports. After
 * that the two sides share a folder: put() places files under www, and requests() reads back the
 * log. The constructor returns only once the ports are known, so url() can be used at once, and
 * the destructor ends the child and waits for it.
 */
#pragma once

// The loopback HTTPS feed of feed_server.py, run as a child process for the
// length of a test suite. Its certificate authority is made when it starts,
// so nothing here is trusted by the system store.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "temp_dir.hpp"

namespace vantrel::testing_support {

class FeedServer {
 public:
  FeedServer() {
    // With O_CLOEXEC the child keeps only the copies that dup2 makes as its standard input and
    // output. The parent closes the child's ends too: while it held the write end itself, it would
    // not see end of file when the child dies.
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    // Both strings are built before the fork, so the child only has to make plain system calls.
    const std::string script = std::string(VANTREL_SOURCE_DIR) + "/tests/updater/feed_support/feed_server.py";
    const std::string dir = m_dir.path().string();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::execl(FEED_PYTHON, FEED_PYTHON, script.c_str(), dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    m_stdin = to_child[1];
    m_stdout = from_child[0];
    // A constructor that throws gets no destructor call, so the child has to be stopped here.
    try {
      auto ports = nlohmann::json::parse(read_line(std::chrono::seconds(60)));
      port = ports.at("port").get<int>();
      untrusted_port = ports.at("untrusted_port").get<int>();
    } catch (...) {
      stop();
      throw;
    }
  }

  ~FeedServer() { stop(); }

  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  std::filesystem::path ca_file() const { return m_dir.path() / "ca.pem"; }

  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port) + std::string(path);
  }

  // The www folder has to exist already, as nothing in this class makes it. An earlier file of the
  // same name is replaced.
  void put(std::string_view name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(m_dir.path() / "www" / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void put(std::string_view name, std::string_view text) const {
    put(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // The request targets the server has seen, in order.
  std::vector<std::string> requests() const {
    std::ifstream in(m_dir.path() / "requests.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  int port = 0;
  int untrusted_port = 0;

 private:
  // Reads single bytes so that nothing after the line break is taken from the pipe. The patience
  // holds for each byte, not for the whole line.
  std::string read_line(std::chrono::milliseconds patience) {
    std::string line;
    char c = 0;
    while (true) {
      pollfd fd{m_stdout, POLLIN, 0};
      // Besides a timeout, this catches a child that ended early, for example with 127 after a
      // failed exec: read then returns 0.
      if (::poll(&fd, 1, static_cast<int>(patience.count())) != 1 || ::read(m_stdout, &c, 1) != 1)
        throw std::runtime_error("the feed server did not start");
      if (c == '\n') return line;
      line.push_back(c);
      if (line.size() > 4096) throw std::runtime_error("the feed server wrote an overlong line");
    }
  }

  void stop() {
    ::close(m_stdin);
    ::close(m_stdout);
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }

  TempDir m_dir;
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_stdout = -1;
};

}  // namespace vantrel::testing_support
