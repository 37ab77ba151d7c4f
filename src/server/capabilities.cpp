/*
 * Maps each optional capability to a 503 reply that says what the shell lacks.
 */
#include "server/capabilities.hpp"

namespace vantrel::server {

Reply missing_capability(Capability capability) {
  switch (capability) {
    case Capability::notifier:
      return json_error(503, ErrorCode::notifications_unavailable,
                        "This shell cannot show notifications");
    // Shares its error code with file_dialogs; only the message tells the two apart.
    case Capability::folder_dialog:
      return json_error(503, ErrorCode::files_unavailable, "This shell cannot show a folder dialog");
    case Capability::file_dialogs:
      return json_error(503, ErrorCode::files_unavailable, "This shell cannot save or open files");
    case Capability::update_control:
      return json_error(503, ErrorCode::updates_unavailable, "This shell does not update itself");
    case Capability::window_opener:
      return json_error(503, ErrorCode::windows_unavailable, "This shell cannot open windows");
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return json_error(503, ErrorCode::internal, "This shell cannot do that");
}

}  // namespace vantrel::server
