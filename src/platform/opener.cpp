/*
 * Starts xdg-open as a child process and returns without waiting for it. Success therefore means
 * only that the program was started: its exit status is collected by the detached thread and
 * dropped.
 */
#include "platform/opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

#include "util/files.hpp"

extern char** environ;

namespace vantrel::platform {

Status open_with_system(std::string_view target) {
  std::string program = "xdg-open";
  std::string argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sockets of the runtime are not all close-on-exec; the opener gets none.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(errno_text(rc));
  // The pid is captured by value because the thread outlives this call; a wait interrupted by a
  // signal is retried.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace vantrel::platform
