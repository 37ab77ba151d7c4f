#pragma once

// libayatana-appindicator3 (or the older libappindicator3, which has the same
// entry points) opened at run time, so a desktop without it still runs the
// shell, only without a tray. Only the calls the tray makes are declared.

#include <span>

#include "util/result.hpp"

typedef struct _GtkMenu GtkMenu;

namespace vantrel {

struct IndicatorLibrary {
  // Opaque AppIndicator*: a GObject owned by whoever created it.
  using Indicator = void;

  Indicator* (*new_with_path)(const char* id, const char* icon_name, int category,
                              const char* icon_theme_path) = nullptr;
  void (*set_status)(Indicator* indicator, int status) = nullptr;
  void (*set_icon_full)(Indicator* indicator, const char* icon_name,
                        const char* icon_desc) = nullptr;
  void (*set_title)(Indicator* indicator, const char* title) = nullptr;
  void (*set_menu)(Indicator* indicator, GtkMenu* menu) = nullptr;

  // Values of the library's enums.
  static constexpr int k_category_application_status = 0;
  static constexpr int k_status_active = 1;

  // Any thread. Loaded once and never closed; the error names the libraries
  // tried and why the last one failed.
  static Result<const IndicatorLibrary*> load();

  // The first of these libraries that opens and has every entry point.
  static Result<IndicatorLibrary> open(std::span<const char* const> names);
};

}  // namespace vantrel
