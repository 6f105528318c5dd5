// A page of the tests' own for the web console: it records every call the console
// makes of its page, and lets a test act while the console waits (a key that arrives
// during the wait) and set the page's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console_platform.h"

struct RecordedPage {
  struct Row {
    int row;
    std::string html;
  };
  struct Cursor {
    int row;
    int column;
    bool visible;
    int size;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };
  struct Wait {
    int timeout_ms;
    bool wake_on_input;
    std::size_t rows_before; // how many rows had been handed over when it began
    friend bool operator==(const Wait& a, const Wait& b) {
      return a.timeout_ms == b.timeout_ms && a.wake_on_input == b.wake_on_input;
    }
  };
  struct Tone {
    std::uint32_t frequency_hz;
    std::uint32_t duration_ms;
    friend bool operator==(const Tone&, const Tone&) = default;
  };

  int starts = 0;
  int start_rows = 0;
  std::vector<Row> rows;
  std::vector<Cursor> cursors;
  std::vector<Wait> waits;
  std::vector<Tone> tones;
  std::vector<KeyEventRecord> queued;
  double now_ms = 0;
  // Called during each wait, as the page's events would run then.
  std::function<void()> during_wait;
};

// The page the console calls, fresh for each test.
RecordedPage& recorded_page();
void reset_recorded_page();
