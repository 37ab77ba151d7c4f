#include "platform/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace vantrel::platform {
namespace {

std::atomic<std::thread::id> g_main_id{};
std::atomic<bool> g_exit_begun{false};
std::mutex g_queue_mutex;
bool g_loop_over = false;  // guarded by g_queue_mutex

struct Job {
  std::function<void()> fn;
};

gboolean run_job(gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (job->fn) job->fn();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<Job*>(data); }

// Queues fn unless the loop is over, always for a later turn of the loop (so
// no caller's locks are held while it runs); the destroy-notify frees the
// callable whether or not it ever runs.
bool queue(std::function<void()>& fn) {
  std::lock_guard lock(g_queue_mutex);
  if (g_loop_over) return false;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_job, new Job{std::move(fn)}, free_job);
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

}  // namespace

void mark_main_thread() { g_main_id.store(std::this_thread::get_id()); }

bool on_main_thread() { return g_main_id.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> fn) { (void)queue(fn); }

void mark_exit_begun() { g_exit_begun.store(true); }

bool exit_begun() { return g_exit_begun.load(); }

void close_main_queue() {
  std::lock_guard lock(g_queue_mutex);
  g_loop_over = true;
}

void drain_main_queue() {
  close_main_queue();
  // Bounded, so work that keeps queueing more work cannot hold up the exit.
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
}

namespace detail {
void invoke_on_main(std::function<void()> run, std::function<void()> cancel) {
  if (!queue(run)) cancel();
}
}  // namespace detail

}  // namespace vantrel::platform
