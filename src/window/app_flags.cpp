/*
 * Holds two process-wide atomic booleans that start false and can only be raised here, so threads
 * read them without a lock.
 */
#include "window/app_flags.hpp"

#include <atomic>

namespace vantrel {
namespace {
std::atomic<bool> g_quitting{false};
std::atomic<bool> g_tray_ready{false};
}  // namespace

bool app_quitting() { return g_quitting.load(); }
bool set_app_quitting() { return g_quitting.exchange(true); }
bool tray_ready() { return g_tray_ready.load(); }
void set_tray_ready() { g_tray_ready.store(true); }

}  // namespace vantrel
