#pragma once

// One running instance per home directory. The running one rewrites
// "desktop-app.json" every 300 ms; a later launch that finds it fresh and
// naming a live process leaves "desktop-show" and exits; the heartbeat
// thread of the running one takes the request and shows its main window.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view k_heartbeat_file = "desktop-app.json";
inline constexpr std::string_view k_show_request_file = "desktop-show";
inline constexpr std::string_view k_instance_lock_file = "desktop-app.lock";
inline constexpr uint64_t k_heartbeat_max_age_ms = 10'000;
inline constexpr std::chrono::milliseconds k_heartbeat_period{300};

struct Instance {
  int64_t pid = 0;
  uint64_t updated_ms = 0;
};

// Both keys required, each once; other keys ignored; nothing after the object.
std::optional<Instance> parse_instance(std::string_view text);
std::string instance_text(const Instance& instance);

// kill(pid, 0) as an errno value: 0 when the signal could be sent.
using ProcessProbe = std::function<int(int64_t pid)>;

// Whether the heartbeat names another live instance. now_ms 0 means the
// clock reads before the epoch, and then any heartbeat counts as fresh.
bool instance_is_running(const Instance& instance, uint64_t now_ms, int64_t own_pid,
                         const ProcessProbe& probe);

// Takes an exclusive flock on home/"desktop-app.lock" and keeps it for the
// rest of the process (the kernel releases it on any exit, and it is not
// passed to children). False only when another process holds it: two
// launches in the same instant cannot both pass the heartbeat check. When
// the file cannot be made or locked at all, true: the heartbeat decides alone.
bool hold_instance_lock(const std::filesystem::path& home);

void write_app_heartbeat(const std::filesystem::path& home);
bool find_running_instance(const std::filesystem::path& home);
void send_show_request(const std::filesystem::path& home);
// At exit, after app_quitting is set; waits for a heartbeat pass in progress.
void remove_app_heartbeat(const std::filesystem::path& home);

// Body of the heartbeat thread: heartbeat, then a pending show request, every
// 300 ms. Ends once the app is quitting, so the exit's removal of the
// heartbeat file sticks.
void heartbeat_thread(std::filesystem::path home);

}  // namespace vantrel
