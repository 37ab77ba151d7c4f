#include "server/task_files.hpp"

#include <boost/beast/core/string.hpp>
#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "server/blocking.hpp"
#include "server/upstream_fetch.hpp"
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

bool is_control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

bool is_reserved(char32_t c) {
  return c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '|';
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         boost::beast::iequals(text.substr(text.size() - suffix.size()), suffix);
}

fs::path temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && *tmp) ? fs::path(tmp) : fs::path("/tmp");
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
  const fs::path file = temp_root() / ("vantrel-open-" + random_hex(8)) / name;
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

// A "[Desktop Entry]" group header at the start of a line, blanks before it
// allowed (as desktop-entry readers allow them).
bool holds_desktop_entry_group(std::string_view content) {
  constexpr std::string_view k_group = "[Desktop Entry]";
  content = content.substr(0, k_sniffed_bytes);
  for (size_t at = content.find(k_group); at != std::string_view::npos;
       at = content.find(k_group, at + 1)) {
    size_t line = at;
    while (line > 0 && (content[line - 1] == ' ' || content[line - 1] == '\t')) --line;
    if (line == 0 || content[line - 1] == '\n' ||
        (line == 3 && content.starts_with("\xEF\xBB\xBF")))
      return true;
  }
  return false;
}

Reply refused_program() {
  return json_error(400, ErrorCode::bad_request,
                    "This type of file could run as a program, so it is not opened; save it instead");
}

}  // namespace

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
  return kind && is_safe_id(pieces[1]);
}

std::string sanitize_file_name(std::string_view name) {
  std::u32string text = decode_utf8(name).value_or(decode_utf8(lossy_utf8(name)).value_or(U""));
  size_t cut = text.find_last_of(U"/\\");
  if (cut != std::u32string::npos) text.erase(0, cut + 1);
  for (char32_t& c : text)
    if (is_control(c) || is_reserved(c)) c = U'_';
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_unicode_white_space(text[begin])) ++begin;
  while (end > begin && is_unicode_white_space(text[end - 1])) --end;
  while (begin < end && text[begin] == U'.') ++begin;
  while (end > begin && text[end - 1] == U'.') --end;
  if (begin == end) return "download";
  end = std::min(end, begin + k_max_name_chars);
  std::string out;
  for (size_t i = begin; i < end; ++i) append_utf8(out, text[i]);
  return out;
}

bool runs_as_program(std::string_view file_name, std::string_view content) {
  static constexpr std::array<std::string_view, 7> k_program_types{
      ".desktop", ".sh", ".appimage", ".jar", ".exe", ".run", ".bin"};
  const std::string name = type_of_name(file_name);
  for (std::string_view type : k_program_types)
    if (ends_with_ignoring_case(name, type)) return true;
  // ELF, a script with an interpreter line (a byte-order mark before it
  // does not stop a desktop from taking it for a script), a Windows
  // executable, a desktop entry under another name.
  std::string_view text = content;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return content.starts_with("\x7f" "ELF") || text.starts_with("#!") || content.starts_with("MZ") ||
         holds_desktop_entry_group(content);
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

  Fetched fetched = co_await fetch_from_supervisor(*connection, file->path, k_task_file_limit);
  if (fetched.failed_status != 0) co_return fetch_failed(fetched.failed_status);
  auto bytes = std::make_shared<const std::string>(std::move(fetched.bytes));
  if (action == TaskFileAction::save) co_return co_await save(dialogs, request, name, bytes);
  if (runs_as_program(name, *bytes)) co_return refused_program();
  co_return co_await open(dialogs, request, name, bytes);
}

}  // namespace vantrel::server
