// A fresh in-memory console installed as the platform for one benchmark, its window
// the top 25 rows of the buffer, with every process-wide record back at its start;
// uninstalled, and the records reset again, when it goes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/console_platform.h"
#include "platform/memory/memory_console.h"
#include "tests/support/process_records.h"

class InstalledConsole {
public:
  explicit InstalledConsole(std::int16_t width = 80, std::int16_t height = 25)
      : console_(width, height) {
    console_.set_window(ConsoleRect{0, 0, static_cast<std::int16_t>(width - 1),
                                    static_cast<std::int16_t>(std::min<int>(height, 25) - 1)});
    platform_install(&console_);
    reset_process_records();
  }
  ~InstalledConsole() {
    platform_install(nullptr);
    reset_process_records();
  }
  InstalledConsole(const InstalledConsole&) = delete;
  InstalledConsole& operator=(const InstalledConsole&) = delete;

  MemoryConsole& operator*() { return console_; }
  MemoryConsole* operator->() { return &console_; }

private:
  MemoryConsole console_;
};
