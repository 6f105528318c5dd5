// What every fuzz target shares: a failed invariant as a crash libFuzzer records,
// and a fresh runtime over an in-memory console for each input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/console_platform.h"
#include "platform/memory/memory_console.h"
#include "tests/support/process_records.h"

// Reports the broken invariant and aborts, so the input is saved as a crash.
#define FUZZ_CHECK(condition, ...)                                                                 \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n  ", __FILE__, __LINE__, #condition);     \
      std::fprintf(stderr, __VA_ARGS__);                                                           \
      std::fprintf(stderr, "\n");                                                                  \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

// Installs a fresh console as the platform and puts every process-wide record back
// at its start; the console is uninstalled when the session ends.
class FuzzSession {
public:
  FuzzSession(std::int16_t width, std::int16_t height)
      : console_(std::make_unique<MemoryConsole>(width, height)) {
    reset_process_records();
    // Code that waits for input no script supplies would wait for ever.
    console_->set_starvation_handler([] {
      std::fprintf(stderr, "the code under test waited for input that cannot come\n");
      std::abort();
    });
    platform_install(console_.get());
  }
  ~FuzzSession() {
    platform_install(nullptr);
    reset_process_records();
  }
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  MemoryConsole& console() { return *console_; }

private:
  std::unique_ptr<MemoryConsole> console_;
};
