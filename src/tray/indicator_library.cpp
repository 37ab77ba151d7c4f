/*
 * Finds a usable indicator library at run time and fills a table of function pointers from it.
 * open() walks the given names in order and keeps the first handle in which bind() resolves all
 * five symbols; load() runs that search once per process and hands out a pointer to the one stored
 * result.
 */
#include "tray/indicator_library.hpp"

#include <dlfcn.h>

#include <fmt/format.h>

#include <array>
#include <mutex>

namespace vantrel {

namespace {

constexpr std::array k_libraries{"libayatana-appindicator3.so.1", "libappindicator3.so.1"};

template <class Fn>
bool bind(void* handle, const char* name, Fn*& slot) {
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) return false;
  // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
  slot = reinterpret_cast<Fn*>(symbol);
  return true;
}

}  // namespace

Result<IndicatorLibrary> IndicatorLibrary::open(std::span<const char* const> names) {
  std::string why = "no library named";
  for (const char* name : names) {
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* text = ::dlerror();
      why = text ? text : "cannot be opened";
      continue;
    }
    IndicatorLibrary lib;
    // The && chain stops at the first missing symbol, so lib can be half filled when this fails;
    // it is local to this pass and never leaves it.
    if (bind(handle, "app_indicator_new_with_path", lib.new_with_path) &&
        bind(handle, "app_indicator_set_status", lib.set_status) &&
        bind(handle, "app_indicator_set_icon_full", lib.set_icon_full) &&
        bind(handle, "app_indicator_set_title", lib.set_title) &&
        bind(handle, "app_indicator_set_menu", lib.set_menu)) {
      return lib;  // the handle stays open for the life of the process
    }
    why = fmt::format("{} lacks the indicator functions", name);
    ::dlclose(handle);
  }
  return fail(fmt::format("no indicator library ({}): {}", fmt::join(names, ", "), why));
}

Result<const IndicatorLibrary*> IndicatorLibrary::load() {
  static std::once_flag once;
  static Result<IndicatorLibrary> loaded = fail("not loaded");
  // A failed result is stored like a good one: later calls return the same error without searching
  // again.
  std::call_once(once, [] { loaded = open(k_libraries); });
  if (!loaded) return fail(loaded.error());
  return &loaded.value();
}

}  // namespace vantrel
