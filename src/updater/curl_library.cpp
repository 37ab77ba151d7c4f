/*
 * Loads libcurl at run time and fills a table of function pointers for the updater. open_curl does
 * the loading, the symbol lookup and the global setup in that order, and curl_library caches a
 * successful result for the whole process. Callers reach curl through the table, so the program
 * does not need to link against it.
 */
#include "updater/curl_library.hpp"

#include <dlfcn.h>

#include <fmt/format.h>

#include <mutex>

namespace vantrel {
namespace {

// The soname of libcurl's ABI, unchanged since 2006.
constexpr const char* k_soname = "libcurl.so.4";

// The slot's type comes from curl's own declaration, so the cast gives the pointer the signature
// of the header.
template <class F>
bool bind(void* handle, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  return slot != nullptr;
}

Result<CurlLibrary> open_curl() {
  // RTLD_NOW resolves every symbol here, so a broken library fails at this call and not in the
  // middle of a transfer. RTLD_LOCAL keeps its symbols out of other libraries' lookups.
  void* handle = dlopen(k_soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail(fmt::format("the HTTPS client library {} could not be loaded: {}", k_soname,
                            why != nullptr ? why : "unknown error"));
  }
  CurlLibrary lib{};
  // Stays out of the table because it is called just once, below.
  decltype(&::curl_global_init) global_init = nullptr;
  const char* missing = nullptr;
  // Remembers the first missing name and skips the later lookups, so the error names that one.
  auto need = [&](const char* name, auto& slot) {
    if (missing == nullptr && !bind(handle, name, slot)) missing = name;
  };
  need("curl_global_init", global_init);
  need("curl_easy_init", lib.easy_init);
  need("curl_easy_cleanup", lib.easy_cleanup);
  need("curl_easy_setopt", lib.easy_setopt);
  need("curl_easy_getinfo", lib.easy_getinfo);
  need("curl_easy_strerror", lib.easy_strerror);
  need("curl_multi_init", lib.multi_init);
  need("curl_multi_cleanup", lib.multi_cleanup);
  need("curl_multi_add_handle", lib.multi_add_handle);
  need("curl_multi_remove_handle", lib.multi_remove_handle);
  need("curl_multi_perform", lib.multi_perform);
  need("curl_multi_poll", lib.multi_poll);
  need("curl_multi_wakeup", lib.multi_wakeup);
  need("curl_multi_info_read", lib.multi_info_read);
  if (missing != nullptr) {
    // Nothing from the library has been called yet, and lib is discarded, so no pointer into it
    // survives the close.
    dlclose(handle);
    return fail(fmt::format("the HTTPS client library {} has no {}", k_soname, missing));
  }
  if (CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
    return fail(fmt::format("the HTTPS client library failed to start: {}", lib.easy_strerror(code)));
  return lib;
}

}  // namespace

// The mutex covers the whole opening, so threads arriving together wait for one load and one
// global setup. A failure leaves opened null, which is why the next call tries again.
Result<const CurlLibrary*> curl_library() {
  static std::mutex mutex;
  static CurlLibrary* opened = nullptr;
  std::lock_guard lock(mutex);
  if (opened == nullptr) {
    auto lib = open_curl();
    if (!lib) return std::move(lib).take_error();
    opened = new CurlLibrary(*lib);  // never closed: transfers may run until _exit
  }
  return static_cast<const CurlLibrary*>(opened);
}

}  // namespace vantrel
