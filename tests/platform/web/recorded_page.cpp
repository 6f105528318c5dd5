/*
 * Holds one RecordedPage that the web console's page functions write into. Each extern "C" page
 * function appends its arguments to one of the page's lists. page_wait also advances the page
 * clock and then runs the test's during_wait hook, which lets a test act in the middle of a wait.
 * reset_recorded_page replaces the whole record, hook included, with a fresh value.
 */
#include "recorded_page.h"

#include "platform/web/web_page.h"

namespace {

// The one instance. Tests reach it only through recorded_page().
RecordedPage page;

} // namespace

RecordedPage& recorded_page() {
  return page;
}

void reset_recorded_page() {
  // Assigning a fresh value also drops any during_wait hook, which may capture a finished test's
  // locals.
  page = RecordedPage{};
}

extern "C" {

void page_start(int rows) {
  ++page.starts;
  page.start_rows = rows;
}

void page_row(int row, const char* html, std::uint32_t length) {
  page.rows.push_back({row, std::string(html, length)});
}

void page_cursor(int row, int column, int visible, int size) {
  page.cursors.push_back({row, column, visible != 0, size});
}

void page_wait(int timeout_ms, int wake_on_input) {
  // rows_before records how many rows had been handed over when the wait began. This shows whether
  // the picture reached the page before the wait.
  page.waits.push_back({timeout_ms, wake_on_input != 0, page.rows.size()});
  // A timeout of zero or less, such as -1 for no deadline, leaves the clock unchanged.
  if (timeout_ms > 0) {
    page.now_ms += timeout_ms;
  }
  // The hook runs after the clock has advanced, so anything it does sees the later time.
  if (page.during_wait) {
    page.during_wait();
  }
}

void page_tone(std::uint32_t frequency_hz, std::uint32_t duration_ms) {
  page.tones.push_back({frequency_hz, duration_ms});
}

double page_now() {
  return page.now_ms;
}

// Records each key the console puts in its input. The narrowing casts keep only the low bits of
// each argument.
void page_key_queued(int down, int repeat, int virtual_key, int scan, int ch, std::uint32_t state) {
  KeyEventRecord key;
  key.key_down = down != 0;
  key.repeat_count = static_cast<std::uint16_t>(repeat);
  key.virtual_key = static_cast<std::uint16_t>(virtual_key);
  key.virtual_scan = static_cast<std::uint16_t>(scan);
  key.ascii_char = static_cast<std::uint8_t>(ch);
  key.control_state = state;
  page.queued.push_back(key);
}
}
