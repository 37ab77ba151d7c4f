#pragma once

// SIGTERM, SIGINT and SIGHUP become an orderly exit: their handlers only
// record the signal and wake a socket; a plain thread does the rest.

#include <memory>

#include "util/result.hpp"

namespace vantrel {

class SignalWaiter {
 public:
  // Creates the socket pair (close-on-exec) and registers SIGTERM, SIGINT and
  // SIGHUP in that order. One waiter per process.
  static Result<std::unique_ptr<SignalWaiter>> create();

  // Blocks until a signal arrives; the lowest-numbered one pending, or 0 when
  // the waiter was closed first.
  int wait();
  // Ends a wait() in progress with 0 (tests).
  void close();

  ~SignalWaiter();
  SignalWaiter(const SignalWaiter&) = delete;
  SignalWaiter& operator=(const SignalWaiter&) = delete;

 private:
  SignalWaiter(int read_fd, int write_fd) : m_read(read_fd), m_write(write_fd) {}
  int m_read;
  int m_write;
};

// Lowest signal number set in a mask of bits (bit n = signal n); 0 for none.
int lowest_pending_signal(unsigned long mask);

// Body of the signal thread: waits, logs "received signal {}; quitting",
// sets app_quitting and asks the app to exit with status 0.
void signal_thread(std::unique_ptr<SignalWaiter> waiter);

}  // namespace vantrel
