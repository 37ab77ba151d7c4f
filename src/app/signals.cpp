/*
 * Carries a termination signal out of its handler into ordinary code. The handler sets a bit in
 * g_pending and writes a byte to a socket; the thread blocked in wait() wakes, picks a signal from
 * the mask and asks the app to exit. The two globals are what handler and waiter share.
 */
#include "app/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <fmt/format.h>

#include "platform/app.hpp"
#include "util/files.hpp"
#include "util/log.hpp"
#include "window/app_flags.hpp"

namespace vantrel {
namespace {

std::atomic<unsigned long> g_pending{0};
std::atomic<int> g_wake_fd{-1};

// A handler may interrupt any thread, and an atomic built on a lock could then deadlock against
// the code it interrupted.
static_assert(std::atomic<unsigned long>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record_signal(int number) {
  // write() may change errno, which the interrupted code may be about to read.
  int saved = errno;
  // The bit goes in before the byte, so a waiter woken by the byte finds it in the mask.
  g_pending.fetch_or(1ul << number);
  int fd = g_wake_fd.load();
  if (fd >= 0) {
    char byte = 1;
    (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

int lowest_pending_signal(unsigned long mask) {
  // Starts at 1, as there is no signal 0. With SIGINT (2) and SIGTERM (15) pending the mask is
  // 0x8004 and the result 2.
  for (int n = 1; n < static_cast<int>(sizeof(mask) * 8); ++n)
    if ((mask & (1ul << n)) != 0) return n;
  return 0;
}

Result<std::unique_ptr<SignalWaiter>> SignalWaiter::create() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return fail(fmt::format("cannot create the signal socket: {}", errno_text(errno)));
  std::unique_ptr<SignalWaiter> waiter(new SignalWaiter(fds[0], fds[1]));
  // The handler must never block on a full socket.
  if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0)
    return fail(fmt::format("cannot create the signal socket: {}", errno_text(errno)));
  // Published before the handlers are registered, so the first signal already has a socket to
  // write to.
  g_wake_fd.store(fds[1]);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(number, &action, nullptr) != 0)
      return fail(fmt::format("cannot register signal {}: {}", number, errno_text(errno)));
  }
  return waiter;
}

int SignalWaiter::wait() {
  for (;;) {
    char buffer[64];
    ssize_t n = ::read(m_read, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    unsigned long mask = g_pending.load();
    if (mask != 0) return lowest_pending_signal(mask);
  }
}

void SignalWaiter::close() {
  // Withdrawn before the close, so a signal that arrives later finds -1 and not a number the
  // kernel may have reused.
  if (g_wake_fd.load() == m_write) g_wake_fd.store(-1);
  if (m_write >= 0) ::close(m_write);
  m_write = -1;
}

SignalWaiter::~SignalWaiter() {
  close();
  if (m_read >= 0) ::close(m_read);
}

void signal_thread(std::unique_ptr<SignalWaiter> waiter) {
  int number = waiter->wait();
  if (number == 0) return;
  log_fmt("received signal {}; quitting", number);
  set_app_quitting();
  platform::App::get().exit(0);
}

}  // namespace vantrel
