// The input side of the web backend: key and paste events into the input, the waits
// that yield to the page, the beep and the clocks.
#include <climits>

#include "platform/web/web_console.h"
#include "platform/web/web_page.h"

// With processed input Ctrl+C and Ctrl+Break are control events, never keys. A page
// has no control events to raise: the keys are simply not the program's (the browser
// copies with Ctrl+C). The paste keys give the pasted text instead of a record.
bool WebConsole::key_event(const BrowserKey& key) {
  const KeyEventRecord record = web_key_record(key, held_);
  const bool control_key = processed_input() && control_event(record);
  if (!control_key && !web_key_is_paste(key)) {
    queue(record);
  }
  return web_key_is_browsers(key);
}

void WebConsole::paste(std::string_view utf8) {
  std::vector<InputRecord> records;
  web_paste_records(utf8, records);
  for (const InputRecord& record : records) {
    queue(record.key);
  }
}

// What a paste or a burst of keys brings beyond the records held is dropped: the
// page's events cannot be left with the page.
void WebConsole::queue(const KeyEventRecord& key) {
  if (memory_.pending_records() >= RECORDS_HELD_MAX) {
    return;
  }
  InputRecord record;
  record.event_type = EVENT_KEY;
  record.key = key;
  memory_.queue_record(record);
  page_key_queued(key.key_down ? 1 : 0, key.repeat_count, key.virtual_key, key.virtual_scan,
                  key.ascii_char, key.control_state);
}

void WebConsole::wait_for_input() {
  page_wait(-1, 1);
}

bool WebConsole::set_ctrl_handler(ConsoleCtrlHandler, bool) {
  return true; // a page sends no control events: a closed tab just ends
}

std::size_t WebConsole::read_stdin(void*, std::size_t) {
  return 0; // standard input is the console, never a stream
}

void WebConsole::sleep(std::uint32_t ms) {
  update();
  page_wait(ms > INT_MAX ? INT_MAX : static_cast<int>(ms), 0);
}

void WebConsole::idle_wait(std::uint32_t timeout_ms) {
  if (!wake_ && memory_.pending_records() == 0) {
    update();
    const int timeout = timeout_ms == IDLE_WAIT_FOREVER ? -1
                        : timeout_ms > INT_MAX          ? INT_MAX
                                                        : static_cast<int>(timeout_ms);
    page_wait(timeout, 1);
  }
  wake_ = false;
}

void WebConsole::idle_wake() {
  wake_ = true;
}

// The page's clock counts milliseconds with a fraction; the counter ticks in
// microseconds.
bool WebConsole::query_performance_frequency(std::int64_t& frequency) {
  frequency = 1'000'000;
  return true;
}

bool WebConsole::query_performance_counter(std::int64_t& count) {
  count = static_cast<std::int64_t>(page_now() * 1000.0);
  return true;
}

std::uint32_t WebConsole::get_tick_count() {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(page_now()));
}

bool WebConsole::beep(std::uint32_t frequency_hz, std::uint32_t duration_ms) {
  update();
  page_tone(frequency_hz, duration_ms);
  page_wait(duration_ms > INT_MAX ? INT_MAX : static_cast<int>(duration_ms), 0);
  return true;
}
