#pragma once

// The tray menu realised as a GtkMenu from its table. Main thread only.

#include <functional>
#include <memory>
#include <string_view>

#include "tray/tray_state.hpp"
#include "util/result.hpp"

typedef struct _GtkMenu GtkMenu;

namespace vantrel {

// Called on the main thread with the id of the chosen item.
using TrayMenuHandler = std::function<void(std::string_view id)>;

struct GtkMenuUnref {
  void operator()(GtkMenu* menu) const;
};
// Holds one (non-floating) reference.
using TrayMenuPtr = std::unique_ptr<GtkMenu, GtkMenuUnref>;

// Items in table order, each shown, enabled or not, with its id for the handler.
Result<TrayMenuPtr> build_tray_menu(const TrayState& state,
                                    std::shared_ptr<const TrayMenuHandler> handler);

}  // namespace vantrel
