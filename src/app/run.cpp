#include "app/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <optional>

#include "context/application_context.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

// The context is built on a thread of its own with an 8 MiB stack.
std::optional<ApplicationContext> build_context_on_big_stack() {
  struct Job {
    std::optional<ApplicationContext> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    try {
      j->result = build_application_context(embedded_asset_table());
    } catch (...) {
      j->result.reset();
    }
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &job) != 0) {
    pthread_attr_destroy(&attr);
    log_line("unable to create thread with 8MiB stack");
    std::exit(101);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace

int run() {
  auto context = build_context_on_big_stack();
  if (!context) {
    log_line("creating the application context failed");
    return 101;
  }
  log_fmt("Vantrel {} ({})", context->package.version.text(), build_info().commit);
  return 0;
}

}  // namespace vantrel
