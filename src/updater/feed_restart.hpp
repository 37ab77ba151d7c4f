#pragma once

// Replacing this process by the installed program: the last step of a
// restart into an update, after the exit sequence has run.

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace vantrel {

// This program's arguments after argv[0], from /proc/self/cmdline.
Result<std::vector<std::string>> current_arguments();

// execv(program, [program, args...]) with an empty signal mask, SIGPIPE at
// its default and every descriptor above 2 close-on-exec; the environment is
// kept. Returns only when the exec failed, with the mask and SIGPIPE as they
// were before.
Status exec_program(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace vantrel
