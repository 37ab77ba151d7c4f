/*
 * Checks that a formatted log message reaches standard error as a single line with the program's
 * prefix.
 */
#include "util/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace vantrel {
namespace {

// Captures what reaches standard error while it runs.
std::string capture_stderr(void (*body)()) {
  int pipefd[2];
  EXPECT_EQ(::pipe(pipefd), 0);
  int saved = ::dup(STDERR_FILENO);
  ::dup2(pipefd[1], STDERR_FILENO);
  ::close(pipefd[1]);
  // The pipe is read only after `body` returns, so its output has to fit in the pipe's buffer or
  // the write would block.
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  // Restoring standard error closed the last write end, so the loop below reaches end of file.
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  return out;
}

TEST(LogLine, WritesOnePrefixedLine) {
  auto out = capture_stderr([] { log_fmt("serving the UI on {}", "http://127.0.0.1:5"); });
  EXPECT_EQ(out, "[vantrel-desktop] serving the UI on http://127.0.0.1:5\n");
}

}  // namespace
}  // namespace vantrel
