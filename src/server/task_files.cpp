#include "server/task_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/beast/core/string.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "server/blocking.hpp"
#include "server/runnable_types.hpp"
#include "server/upstream_fetch.hpp"
#include "server/upstream_headers.hpp"
#include "util/files.hpp"
#include "util/log.hpp"
#include "util/random.hpp"
#include "util/strict_json.hpp"
#include "util/utf8.hpp"

namespace vantrel::server {
namespace {

namespace fs = std::filesystem;
using boost::beast::http::verb;

constexpr size_t k_max_name_chars = 200;

struct FileRequest {
  std::string path;
  std::string name;
};

std::optional<FileRequest> read_file_request(std::string_view body) {
  Result<Json> json = parse_strict_json(body);
  if (!json.ok()) return std::nullopt;
  static constexpr std::array<RecordField, 2> fields{{{"path"}, {"name"}}};
  auto record = read_record(*json, fields, RecordRules{UnknownKeys::refuse, ArrayForm::accept});
  if (!record.ok()) return std::nullopt;
  std::optional<std::string> path = json_string(*(*record)[0]);
  std::optional<std::string> name = json_string(*(*record)[1]);
  if (!path || !name) return std::nullopt;
  return FileRequest{std::move(*path), std::move(*name)};
}

// Sent as it stands, so nothing in it may end the request line.
bool is_valid_target(std::string_view path) {
  if (!path.starts_with('/')) return false;
  for (char c : path) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7f) return false;
  }
  return true;
}

bool is_reserved(char32_t c) {
  return c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '|';
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         boost::beast::iequals(text.substr(text.size() - suffix.size()), suffix);
}

constexpr std::string_view k_open_prefix = "vantrel-open-";

bool is_open_folder_name(std::string_view name) {
  if (!name.starts_with(k_open_prefix)) return false;
  std::string_view digits = name.substr(k_open_prefix.size());
  if (digits.size() != 16) return false;
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool inside(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

void mark_users(const std::vector<fs::path>& folders, std::vector<bool>& used);

// Any process this user may look into with a descriptor, or its working
// folder, in one of the folders.
std::vector<bool> in_use(const std::vector<fs::path>& folders) {
  std::vector<bool> used(folders.size(), true);
  try {
    used.assign(folders.size(), false);
    mark_users(folders, used);
  } catch (const std::exception&) {
    // Unsure who uses what: nothing counts as unused.
    used.assign(folders.size(), true);
  }
  return used;
}

void mark_users(const std::vector<fs::path>& folders, std::vector<bool>& used) {
  std::error_code ec;
  auto mark = [&](const fs::path& link) {
    std::error_code link_ec;
    fs::path target = fs::read_symlink(link, link_ec);
    if (link_ec) return;
    for (size_t i = 0; i < folders.size(); ++i)
      if (inside(target.native(), folders[i].native())) used[i] = true;
  };
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", ec)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    mark(process.path() / "cwd");
    std::error_code fd_ec;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fd_ec))
      mark(fd.path());
  }
}

// The newest change of the folder or of what is directly in it.
std::optional<fs::file_time_type> last_change(const fs::path& folder) {
  std::error_code ec;
  fs::file_time_type newest = fs::last_write_time(folder, ec);
  if (ec) return std::nullopt;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::error_code entry_ec;
    fs::file_time_type changed =
        entry.is_symlink(entry_ec) ? newest : fs::last_write_time(entry.path(), entry_ec);
    if (!entry_ec) newest = std::max(newest, changed);
  }
  if (ec) return std::nullopt;
  return newest;
}

Reply fetch_failed(unsigned status) {
  return json_error(status, ErrorCode::fetch_failed, "The file could not be read");
}

Reply files_failed(std::string_view message) {
  return json_error(500, ErrorCode::files_failed, message);
}

// The dialog's or the opener's error.
Reply not_saved_or_opened(std::string_view error) {
  log_fmt("file not saved or opened: {}", error);
  return files_failed("The file could not be saved or opened");
}

boost::asio::awaitable<Reply> save(std::shared_ptr<FileDialogs> dialogs, Request& request,
                                   std::string name, std::shared_ptr<const std::string> bytes) {
  auto ask = [dialogs, name] { return dialogs->save_file(name); };
  std::optional<Result<std::optional<std::string>>> chosen;
  try {
    chosen = co_await run_blocking(request.blocking, std::move(ask));
  } catch (...) {
    // answered below
  }
  if (!chosen) co_return json_error(500, ErrorCode::internal, "Saving failed");
  if (!chosen->ok()) co_return not_saved_or_opened(chosen->error());
  if (!chosen->value()) co_return json_reply(nlohmann::json{{"saved", nullptr}});

  const std::string path = *chosen->value();
  // A temporary name and a rename: a failed write never leaves half a file
  // under the chosen name.
  auto write = [path, bytes] { return write_file_atomic(path, *bytes, 0600); };
  std::optional<Status> written;
  try {
    written = co_await run_blocking(request.blocking, std::move(write));
  } catch (...) {
    // answered below
  }
  if (!written) co_return json_error(500, ErrorCode::internal, "Saving failed");
  if (!written->ok()) {
    log_fmt("could not write {}: {}", lossy_utf8(path), written->error());
    co_return files_failed("The file could not be written there");
  }
  co_return json_reply(nlohmann::json{{"saved", lossy_utf8(path)}});
}

boost::asio::awaitable<Reply> open(std::shared_ptr<FileDialogs> dialogs, Request& request,
                                   std::string name, std::shared_ptr<const std::string> bytes) {
  const fs::path file = open_folder_base() / (std::string(k_open_prefix) + random_hex(8)) / name;
  // The folder is 0700 and the file 0600: nothing opened here is executable.
  auto write = [file, bytes]() -> Status {
    Status made = create_private_dirs(file.parent_path());
    if (!made.ok()) return made;
    return write_file_atomic(file, *bytes, 0600);
  };
  std::optional<Status> written;
  try {
    written = co_await run_blocking(request.blocking, std::move(write));
  } catch (...) {
    // answered below
  }
  if (!written || !written->ok()) co_return files_failed("The file could not be written");

  auto hand_over = [dialogs, path = file.string()] { return dialogs->open_path(path); };
  std::optional<Status> opened;
  try {
    opened = co_await run_blocking(request.blocking, std::move(hand_over));
  } catch (...) {
    // answered below
  }
  if (!opened) co_return json_error(500, ErrorCode::internal, "Opening failed");
  if (!opened->ok()) co_return not_saved_or_opened(opened->error());
  co_return json_reply(nlohmann::json{{"opened", true}});
}

std::string type_of_name(std::string_view file_name) {
  std::u32string text = decode_utf8(lossy_utf8(file_name)).value_or(U"");
  // What a file manager shows as "x.desktop" may end in dots, blanks or
  // invisible characters that a plain suffix test would miss.
  while (!text.empty() && (text.back() == U'.' || is_unicode_white_space(text.back()) ||
                           is_format_character(text.back())))
    text.pop_back();
  return encode_utf8(text);
}

// Desktops take a file's type from its name and its first few KiB (GIO
// sniffs 4 KiB), so the content checks need not scan a large file whole on
// the connection's thread.
constexpr size_t k_sniffed_bytes = 64 * 1024;

// Where a line starts with `group`, blanks before it allowed (as
// desktop-entry readers allow them).
bool holds_group_line(std::string_view content, std::string_view group) {
  for (size_t at = content.find(group); at != std::string_view::npos;
       at = content.find(group, at + 1)) {
    size_t line = at;
    while (line > 0 && (content[line - 1] == ' ' || content[line - 1] == '\t')) --line;
    if (line == 0 || content[line - 1] == '\n' ||
        (line == 3 && content.starts_with("\xEF\xBB\xBF")))
      return true;
  }
  return false;
}

// What the shared MIME database takes for a desktop entry, whatever the
// name: the group headers of current and legacy entries anywhere at a line's
// start, and the two legacy comment lines it accepts at the very start.
bool holds_desktop_entry(std::string_view content) {
  static constexpr std::array<std::string_view, 3> k_groups{"[Desktop Entry]", "[Desktop Action",
                                                            "[KDE Desktop Entry]"};
  static constexpr std::array<std::string_view, 2> k_openings{"# Config File", "# KDE Config File"};
  content = content.substr(0, k_sniffed_bytes);
  std::string_view text = content;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (std::string_view opening : k_openings)
    if (text.starts_with(opening)) return true;
  for (std::string_view group : k_groups)
    if (holds_group_line(content, group)) return true;
  return false;
}

// A short type after the last dot is kept when the name is cut.
constexpr size_t k_max_kept_type_chars = 16;

// At most 200 characters and few enough bytes that the atomic write's
// temporary name still fits a file name; a cut keeps the type.
std::string fit_name(std::u32string_view text) {
  auto bytes_of = [](std::u32string_view piece) { return encode_utf8(piece).size(); };
  if (text.size() <= k_max_name_chars && bytes_of(text) <= k_max_atomic_name_bytes)
    return encode_utf8(text);
  std::u32string_view type;
  size_t dot = text.rfind(U'.');
  if (dot != std::u32string_view::npos && dot > 0 && text.size() - dot <= k_max_kept_type_chars + 1)
    type = text.substr(dot);
  const size_t type_bytes = bytes_of(type);
  std::string out;
  size_t chars = 0;
  for (char32_t c : text.substr(0, text.size() - type.size())) {
    std::string next;
    append_utf8(next, c);
    if (chars + 1 + type.size() > k_max_name_chars ||
        out.size() + next.size() + type_bytes > k_max_atomic_name_bytes)
      break;
    out += next;
    ++chars;
  }
  // A cut may uncover blanks or dots; they would sit before the type.
  std::u32string stem = decode_utf8(out).value_or(U"");
  while (!stem.empty() && (stem.back() == U'.' || is_unicode_white_space(stem.back())))
    stem.pop_back();
  return encode_utf8(stem) + encode_utf8(type);
}

Reply refused_program() {
  return json_error(400, ErrorCode::bad_request,
                    "This type of file could run as a program, so it is not opened; save it instead");
}

}  // namespace

fs::path open_folder_base() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && *tmp) ? fs::path(tmp) : fs::path("/tmp");
}

size_t remove_stale_open_folders(const fs::path& base, fs::file_time_type now) {
  std::error_code ec;
  std::vector<fs::path> candidates;
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
      const fs::path folder = entry.path();
      if (!is_open_folder_name(folder.filename().native())) continue;
      struct stat st {};
      if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        continue;
      std::optional<fs::file_time_type> changed = last_change(folder);
      if (!changed || now - *changed < k_open_folder_min_age) continue;
      candidates.push_back(folder);
    }
  } catch (const std::exception&) {
    // what the walk found so far
  }
  if (candidates.empty()) return 0;
  // Descriptors name the folder as the kernel resolved it.
  std::vector<fs::path> resolved;
  for (const fs::path& folder : candidates) {
    std::error_code canonical_ec;
    fs::path real = fs::canonical(folder, canonical_ec);
    resolved.push_back(canonical_ec ? folder : real);
  }
  std::vector<bool> used = in_use(resolved);
  size_t removed = 0;
  try {
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (used[i]) continue;
      std::error_code remove_ec;
      if (fs::remove_all(candidates[i], remove_ec) > 0 && !remove_ec) ++removed;
    }
  } catch (const std::exception&) {
    // a folder that changed under the walk stays
  }
  return removed;
}

bool is_safe_id(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '%' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_task_file_path(std::string_view path) {
  path = path.substr(0, path.find('?'));
  constexpr std::string_view k_prefix = "/api/v1/";
  if (!path.starts_with(k_prefix)) return false;
  std::string_view rest = path.substr(k_prefix.size());
  std::array<std::string_view, 3> pieces;
  for (size_t i = 0; i < pieces.size(); ++i) {
    size_t slash = rest.find('/');
    if ((slash == std::string_view::npos) != (i == pieces.size() - 1)) return false;
    pieces[i] = rest.substr(0, slash);
    if (slash != std::string_view::npos) rest.remove_prefix(slash + 1);
  }
  const bool kind = (pieces[0] == "tasks" && pieces[2] == "files.zip") ||
                    (pieces[0] == "artifacts" && pieces[2] == "content") ||
                    (pieces[0] == "chats" && pieces[2] == "file");
  // "%2e%2e" is a safe id by its characters, but the Supervisor would
  // decode it to a parent segment; the proxy refuses it alike.
  return kind && is_safe_id(pieces[1]) && !has_dot_segment(path);
}

std::string sanitize_file_name(std::string_view name) {
  std::u32string text = decode_utf8(name).value_or(decode_utf8(lossy_utf8(name)).value_or(U""));
  size_t cut = text.find_last_of(U"/\\");
  if (cut != std::u32string::npos) text.erase(0, cut + 1);
  // Invisible characters go: a bidi override would show "exe.txt" for
  // "txt.exe", and a saved file would carry it.
  std::erase_if(text, is_format_character);
  for (char32_t& c : text)
    if (is_control(c) || is_reserved(c)) c = U'_';
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_unicode_white_space(text[begin])) ++begin;
  while (end > begin && is_unicode_white_space(text[end - 1])) --end;
  while (begin < end && text[begin] == U'.') ++begin;
  while (end > begin && text[end - 1] == U'.') --end;
  if (begin == end) return "download";
  return fit_name(std::u32string_view(text).substr(begin, end - begin));
}

bool runs_as_program(std::string_view file_name, std::string_view content) {
  // Native launchers and scripts, and what a Linux desktop hands to Wine
  // (installers, scripts, DOS programs, shortcuts), to an installer, to Java
  // Web Start or to a legacy desktop-entry reader.
  const std::string name = type_of_name(file_name);
  for (std::string_view type : k_runnable_types)
    if (ends_with_ignoring_case(name, type)) return true;
  // ELF, a script with an interpreter line (a byte-order mark before it
  // does not stop a desktop from taking it for a script), a Windows
  // executable, a desktop entry under another name.
  std::string_view text = content;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return content.starts_with("\x7f" "ELF") || text.starts_with("#!") || content.starts_with("MZ") ||
         holds_desktop_entry(content);
}

boost::asio::awaitable<Reply> save_or_open_task_file(const ServerState& state, Request& request,
                                                     TaskFileAction action) {
  if (request.head.method() != verb::post)
    co_return json_error(405, ErrorCode::method_not_allowed, "Method not allowed");
  Result<std::string> body = co_await read_body(request.body, k_task_file_request_limit);
  if (!body.ok())
    co_return json_error(413, ErrorCode::too_large, "A request names a path and a file name");
  std::optional<FileRequest> file = read_file_request(*body);
  if (!file) co_return json_error(400, ErrorCode::bad_request, "Expected {path, name}");
  if (!is_task_file_path(file->path))
    co_return json_error(400, ErrorCode::bad_request, "That path is not a file of a task");
  // The query goes out as sent, so it must not be able to add a header.
  if (!is_valid_target(file->path)) co_return json_error(400, ErrorCode::bad_request, "Bad path");
  std::string name = sanitize_file_name(file->name);
  if (action == TaskFileAction::open && runs_as_program(name, {})) co_return refused_program();

  std::shared_ptr<FileDialogs> dialogs = state.dialogs;
  if (!dialogs) co_return missing_capability(Capability::file_dialogs);
  std::optional<SupervisorConnection> connection;
  if (state.upstream) connection = state.upstream->current();
  if (!connection)
    co_return json_error(503, ErrorCode::supervisor_unavailable,
                         "No Vantrel Supervisor is running. Start it from the app, or run: vantrel serve");

  Fetched fetched = co_await fetch_from_supervisor(*connection, file->path, k_task_file_limit,
                                                   state.task_file_deadlines);
  if (fetched.failed_status != 0) co_return fetch_failed(fetched.failed_status);
  auto bytes = std::make_shared<const std::string>(std::move(fetched.bytes));
  if (action == TaskFileAction::save) co_return co_await save(dialogs, request, name, bytes);
  if (runs_as_program(name, *bytes)) co_return refused_program();
  co_return co_await open(dialogs, request, name, bytes);
}

}  // namespace vantrel::server
