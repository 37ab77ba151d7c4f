#pragma once

// What the server may ask of the rest of the application. app/ adapts the
// real objects to these; each must be safe to call from any thread, because
// the endpoints call most operations on the blocking pool.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "context/asset_table.hpp"
#include "server/reply.hpp"
#include "util/result.hpp"

namespace vantrel::server {

// What a keep-running write left in force.
struct KeepRunningWrite {
  bool in_force = true;  // the value stored now; read back when the write failed
  std::string error;     // empty when the write succeeded
};

// Supervisor status and start, saved UI state, keep-running switch.
class DesktopHost {
 public:
  virtual ~DesktopHost() = default;
  // The status snapshot, its members in their fixed order.
  virtual nlohmann::ordered_json supervisor_status() = 0;
  // The snapshot after the start attempt.
  virtual nlohmann::ordered_json start_supervisor() = 0;
  virtual std::optional<std::string> read_last_state() = 0;
  // Errors: "too large", "not JSON", "cannot write".
  virtual Status write_last_state(std::string_view body) = 0;
  virtual void clear_last_state() = 0;
  virtual bool keep_running() = 0;
  // A failed write reports its error with the value actually in force, so
  // the page never shows a switch the shell did not keep.
  virtual KeepRunningWrite set_keep_running(bool on) = 0;
};

// Where the running Supervisor listens, and its bearer token.
struct SupervisorConnection {
  std::string host;
  uint16_t port = 0;
  std::string token;
  // Which reading of the discovery files gave it: a connection opened ahead
  // for one reading is not used for another.
  uint64_t reading = 0;
};

// Asked for every use, so a Supervisor that restarted on another port or
// with another token is used from the next request on.
class UpstreamSource {
 public:
  virtual ~UpstreamSource() = default;
  virtual std::optional<SupervisorConnection> current() = 0;
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual std::optional<Asset> get(std::string_view path) = 0;
};

struct NotifyError {
  enum class Kind { denied, failed };
  Kind kind = Kind::failed;
  std::string message;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Nothing when the notification was shown.
  virtual std::optional<NotifyError> show(std::string_view title, std::string_view body) = 0;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path; nothing when the user cancelled.
  virtual Result<std::optional<std::string>> save_file(std::string_view suggested_name) = 0;
  virtual Status open_path(std::string_view path) = 0;
  virtual Result<std::optional<std::string>> pick_folder(std::string_view title) = 0;
};

// The updater as the server sees it.
class UpdateControl {
 public:
  virtual ~UpdateControl() = default;
  virtual nlohmann::json status() = 0;
  virtual nlohmann::json check() = 0;
  virtual Result<nlohmann::json> install() = 0;
  virtual nlohmann::json cancel() = 0;
  virtual Status restart() = 0;
  virtual Result<nlohmann::json> settings(std::string_view body) = 0;
};

// One detached window, in logical pixels.
struct Spec {
  enum class Kind { chat, task };
  Kind kind = Kind::chat;
  std::string id;
  std::optional<double> x;  // x and y come together or not at all
  std::optional<double> y;
  double width = 0;
  double height = 0;
};

// The window is open. `not_remembered` holds why the list that reopens it at
// the next start could not be saved (a full disk), when it could not.
struct WindowOpened {
  std::optional<std::string> not_remembered;
};

class WindowOpener {
 public:
  virtual ~WindowOpener() = default;
  // Opens the window, or focuses it when it is open already.
  virtual Result<WindowOpened> open(const Spec& spec) = 0;
};

// The optional capabilities and the endpoints that need them.
enum class Capability {
  notifier,
  folder_dialog,  // pick-folder
  file_dialogs,   // saving and opening task files
  update_control,
  window_opener,
};

// 503 with the "This shell cannot …" answer of a missing capability.
Reply missing_capability(Capability capability);

}  // namespace vantrel::server
