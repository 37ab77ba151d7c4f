/*
 * Turns the small records in the home directory and the kernel's /proc files into two answers:
 * where a Supervisor can be reached, and which process the shell started itself. For the first,
 * the record is parsed, its URL held to loopback and its pid looked up before the token is read
 * and joined to it. For the second, the recorded pid counts only once the live process matches it
 * in start time, home and command line. Nothing is kept between calls, so an answer holds for the
 * moment it was read.
 */
#include "supervisor/discovery.hpp"

#include <signal.h>

#include <array>
#include <boost/url/parse.hpp>
#include <cerrno>
#include <charconv>
#include <fmt/format.h>
#include <system_error>

#include "util/files.hpp"
#include "util/strict_json.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

// The discovery and ownership records are a few dozen bytes; a token file is
// one line.
constexpr size_t k_max_record = 64 * 1024;
constexpr size_t k_max_token = 64 * 1024;
constexpr size_t k_max_cmdline = 64 * 1024;
constexpr size_t k_max_environ = 1024 * 1024;

// Folds only ASCII A-Z, so the result does not depend on the process locale.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<Json> read_json_file(const fs::path& file) {
  auto bytes = read_file_limited(file, k_max_record);
  if (!bytes) return std::nullopt;
  auto json = parse_strict_json(*bytes);
  if (!json) return std::nullopt;
  return std::move(*json);
}

// The upper bound lets callers narrow to pid_t without changing the value; the lower one keeps out
// 0 and negatives, which kill() takes as process groups.
bool pid_in_range(int64_t pid) { return pid >= 1 && pid <= 2147483647; }

}  // namespace

std::optional<LoopbackEndpoint> loopback_http_endpoint(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::nullopt;
  const auto& u = *parsed;
  if (!equals_ignoring_case(u.scheme(), "http") || !u.has_authority()) return std::nullopt;
  LoopbackEndpoint endpoint;
  switch (u.host_type()) {
    case boost::urls::host_type::ipv4: {
      auto address = u.host_ipv4_address();
      if (address.to_bytes()[0] != 127) return std::nullopt;
      endpoint.host = address.to_string();
      break;
    }
    case boost::urls::host_type::ipv6: {
      auto address = u.host_ipv6_address();
      if (!address.is_loopback()) return std::nullopt;
      // The brackets are put back because the parsed address prints as a bare ::1, whose colons
      // would run into a port.
      endpoint.host = "[" + address.to_string() + "]";
      break;
    }
    case boost::urls::host_type::name:
      if (!equals_ignoring_case(u.encoded_host(), "localhost")) return std::nullopt;
      endpoint.host = "localhost";
      break;
    default:
      return std::nullopt;
  }
  endpoint.port = 80;
  if (u.has_port() && !u.port().empty()) {
    unsigned long port = 0;
    for (char c : u.port()) {
      port = port * 10 + static_cast<unsigned long>(c - '0');  // the grammar allows digits only
      // Tested after every digit, so a long run of digits cannot overflow: 65536 is 6553 * 10 + 6
      // and stops here.
      if (port > 65535) return std::nullopt;
    }
    if (port == 0) return std::nullopt;
    endpoint.port = static_cast<uint16_t>(port);
  }
  return endpoint;
}

std::optional<Discovery> parse_discovery(const fs::path& file) {
  auto discovery = read_discovery_record(file);
  // The cast loses nothing, since read_discovery_record has already refused a pid outside
  // 1..2^31-1.
  if (!discovery || !process_exists(static_cast<pid_t>(discovery->pid))) return std::nullopt;
  return discovery;
}

std::optional<Discovery> read_discovery_record(const fs::path& file) {
  auto json = read_json_file(file);
  if (!json) return std::nullopt;
  static constexpr std::array<RecordField, 3> fields{{{"url"}, {"pid"}, {"version"}}};
  auto record = read_record(*json, fields, RecordRules{UnknownKeys::ignore, ArrayForm::refuse});
  if (!record) return std::nullopt;
  auto url = json_string(*(*record)[0]);
  auto pid = json_i64(*(*record)[1]);
  auto version = json_string(*(*record)[2]);
  if (!url || !pid || !version) return std::nullopt;
  if (!loopback_http_endpoint(*url)) return std::nullopt;
  if (!pid_in_range(*pid)) return std::nullopt;
  return Discovery{std::move(*url), *pid, std::move(*version)};
}

std::optional<std::string> read_token(const fs::path& file) {
  auto token = read_file_limited(file, k_max_token);
  if (!token || !is_valid_utf8(*token)) return std::nullopt;
  return std::string(trim_white_space(*token));
}

std::optional<SupervisorConnection> connection_to(Discovery discovery, std::string token) {
  // Taken before the URL is moved out below; the endpoint owns its host string, so it does not
  // point into the URL.
  auto endpoint = loopback_http_endpoint(discovery.url);
  if (!endpoint) return std::nullopt;
  return SupervisorConnection{std::move(discovery.url), std::move(endpoint->host), endpoint->port,
                              std::move(token)};
}

std::optional<SupervisorConnection> read_discovery(const fs::path& home) {
  auto discovery = parse_discovery(home / k_discovery_file);
  if (!discovery) return std::nullopt;
  auto token = read_token(home / k_token_file);
  if (!token) return std::nullopt;
  return connection_to(std::move(*discovery), std::move(*token));
}

std::optional<int64_t> discovery_pid(const fs::path& home) {
  auto discovery = parse_discovery(home / k_discovery_file);
  if (!discovery) return std::nullopt;
  return discovery->pid;
}

std::optional<int64_t> owned_pid(const fs::path& home) {
  auto json = read_json_file(home / k_owned_file);
  if (!json) return std::nullopt;
  static constexpr std::array<RecordField, 1> fields{{{"pid"}}};
  auto record = read_record(*json, fields, RecordRules{UnknownKeys::ignore, ArrayForm::refuse});
  if (!record) return std::nullopt;
  // Returned as recorded, without the range test, so a caller must check it before using it as a
  // pid_t.
  return json_i64(*(*record)[0]);
}

std::string serialize_pid_field(int64_t pid) { return fmt::format("\"pid\":{}", pid); }

Status write_owned_pid(const fs::path& home, int64_t pid) {
  // An out-of-range pid skips the lookup and takes the same failure path as a process that has
  // gone, so no record is written for either.
  auto started = pid_in_range(pid) ? process_start_time(static_cast<pid_t>(pid)) : std::nullopt;
  if (!started) return fail(fmt::format("cannot read the start of process {}", pid));
  // Doubled braces are fmt's escape for literal ones: pid 4242 started at tick 98765 gives
  // {"pid":4242,"startTime":98765}.
  return write_file_atomic(home / k_owned_file,
                           fmt::format("{{{},\"startTime\":{}}}", serialize_pid_field(pid), *started));
}

std::optional<pid_t> owned_supervisor(const fs::path& home) {
  auto json = read_json_file(home / k_owned_file);
  if (!json) {
    // A file that is there but cannot be read as JSON is cleared away; a missing one needs
    // nothing.
    if (fs::exists(home / k_owned_file)) remove_owned_pid(home);
    return std::nullopt;
  }
  // startTime is optional here so that a record without it still parses, then fails the test below
  // and is removed like any other mismatch.
  static constexpr std::array<RecordField, 2> fields{{{"pid"}, {"startTime", false}}};
  auto record = read_record(*json, fields, RecordRules{UnknownKeys::ignore, ArrayForm::refuse});
  std::optional<int64_t> pid = record ? json_i64(*(*record)[0]) : std::nullopt;
  std::optional<int64_t> started =
      record && (*record)[1] ? json_i64(*(*record)[1]) : std::nullopt;
  // A negative start time must be refused before the cast to unsigned, where -1 would become
  // 2^64-1.
  if (pid && started && pid_in_range(*pid) && *started >= 0) {
    const auto p = static_cast<pid_t>(*pid);
    // The running test comes first because a zombie keeps its stat entry and start time. An
    // unreadable start time or home is an empty optional and equals nothing. The home is compared
    // as text, so another spelling of the same folder does not match.
    if (process_running(p) && process_start_time(p) == static_cast<uint64_t>(*started) &&
        process_home(p) == home.native() && process_is_supervisor(p))
      return p;
  }
  remove_owned_pid(home);
  return std::nullopt;
}

std::optional<uint64_t> process_start_time(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  auto stat = read_file_limited(fmt::format("/proc/{}/stat", pid), k_max_cmdline);
  if (!stat) return std::nullopt;
  // "pid (comm) S ppid ...": the name may hold anything, so fields are
  // counted from the last parenthesis; the start time is the 22nd field.
  auto close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // For "812 (a) b) S 1 ...", the last parenthesis leaves " S 1 ...", so counting starts at field
  // 3, the state.
  std::string_view rest = std::string_view(*stat).substr(close + 1);
  for (int field = 3;; ++field) {
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    // Without a further space the word runs to the end of the text; a length of 0 means the line
    // ended before field 22.
    size_t end = std::min(rest.find(' '), rest.size());
    if (end == 0) return std::nullopt;
    if (field == 22) {
      uint64_t value = 0;
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, value);
      // The whole word must be a number: "12x" stops early at x and gives nothing.
      if (ec != std::errc() || ptr != rest.data() + end) return std::nullopt;
      return value;
    }
    rest.remove_prefix(end);
  }
}

std::optional<std::string> process_home(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  auto environ = read_file_limited(fmt::format("/proc/{}/environ", pid), k_max_environ);
  if (!environ) return std::nullopt;
  constexpr std::string_view k_name = "VANTREL_HOME=";
  std::string_view rest = *environ;
  while (!rest.empty()) {
    size_t end = std::min(rest.find('\0'), rest.size());
    std::string_view entry = rest.substr(0, end);
    // The name includes its "=", so a longer variable name that begins alike does not match. The
    // first match wins, and a set but empty value gives an empty string, not nothing.
    if (entry.starts_with(k_name)) return std::string(entry.substr(k_name.size()));
    // The last entry may lack its NUL; the clamp keeps the prefix within the text.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return std::nullopt;
}

void remove_owned_pid(const fs::path& home) {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing; the result is ignored.
  fs::remove(home / k_owned_file, ec);
}

bool process_exists(pid_t pid) {
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only tests for the target.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool process_running(pid_t pid) {
  if (!process_exists(pid)) return false;
  auto stat = read_file_limited(fmt::format("/proc/{}/stat", pid), k_max_cmdline);
  // The process was there a moment ago, so an unreadable or odd stat counts as still running; only
  // a clear Z says otherwise.
  if (!stat) return true;
  // "pid (comm) S ...": the state follows the last parenthesis.
  auto close = stat->rfind(')');
  // In "77 (sh) Z 1" the parenthesis is at 6 and the state at 8, past one space.
  return close == std::string::npos || close + 2 >= stat->size() || (*stat)[close + 2] != 'Z';
}

// "node", "/opt/vantrel.js", "serve" matches; an option between script and "serve" does not.
bool is_supervisor_command_line(std::string_view cmdline) {
  std::vector<std::string_view> args;
  while (!cmdline.empty()) {
    auto end = cmdline.find('\0');
    args.push_back(cmdline.substr(0, end));
    if (end == std::string_view::npos) break;
    cmdline.remove_prefix(end + 1);
  }
  // argv[0] is the runtime; the script and "serve" follow, after any runtime options.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    const std::string name = fs::path(args[i]).filename().native();
    if ((name == "vantrel.js" || name == "vantrel.mjs") && args[i + 1] == "serve") return true;
  }
  return false;
}

bool process_is_supervisor(pid_t pid) {
  if (pid <= 0) return false;
  // /proc files report a size of 0, so read_file_limited reads to the end.
  auto cmdline = read_file_limited(fmt::format("/proc/{}/cmdline", pid), k_max_cmdline);
  // An empty command line, as a zombie has, yields no arguments and so false.
  return cmdline && is_supervisor_command_line(*cmdline);
}

}  // namespace vantrel
