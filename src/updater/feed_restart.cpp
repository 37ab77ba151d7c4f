#include "updater/feed_restart.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>

#include "util/files.hpp"

namespace vantrel {
namespace {

// A command line is at most a few MiB on Linux (ARG_MAX).
constexpr size_t k_cmdline_max = 8u << 20;

void set_cloexec(int fd) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0 && (flags & FD_CLOEXEC) == 0) (void)::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Descriptors of this process that libraries opened without O_CLOEXEC must
// not leak into the new program.
void mark_descriptors_cloexec() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) {
    long max = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd) set_cloexec(fd);
    return;
  }
  const int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
    set_cloexec(static_cast<int>(fd));
  }
  ::closedir(dir);
}

}  // namespace

Result<std::vector<std::string>> current_arguments() {
  auto cmdline = read_file_limited("/proc/self/cmdline", k_cmdline_max);
  if (!cmdline) return fail(fmt::format("cannot read this program's arguments: {}", cmdline.error()));
  std::vector<std::string> args;
  std::string_view rest = *cmdline;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

Status exec_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::string path = program.string();
  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  mark_descriptors_cloexec();
  // Signals the shell blocked for its signal thread, and SIGPIPE it ignores,
  // would otherwise be inherited by the new program.
  sigset_t empty, previous;
  sigemptyset(&empty);
  pthread_sigmask(SIG_SETMASK, &empty, &previous);
  struct sigaction default_pipe {}, previous_pipe {};
  default_pipe.sa_handler = SIG_DFL;
  sigemptyset(&default_pipe.sa_mask);
  sigaction(SIGPIPE, &default_pipe, &previous_pipe);

  ::execv(path.c_str(), argv.data());
  int err = errno;
  sigaction(SIGPIPE, &previous_pipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return fail(fmt::format("cannot start {}: {}", path, errno_text(err)));
}

}  // namespace vantrel
