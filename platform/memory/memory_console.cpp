// The scripted test console's own state (virtual clock set-up, recorded output, call
// counts, injected failures) and its screen calls: each counted, failed when a fault
// is due, and otherwise answered by the console model.
#include "platform/memory/memory_console.h"

MemoryConsole::MemoryConsole(std::int16_t width, std::int16_t height)
    : ConsoleModel(width, height) {}

// --- Set-up and observation ------------------------------------------------------

void MemoryConsole::set_performance_counter(bool available) {
  performance_counter_ = available;
}

// Setting the clock also zeroes empty_peeks_, so that count starts afresh from the new time.
void MemoryConsole::set_clock_ms(std::uint64_t ms) {
  clock_ms_ = ms;
  empty_peeks_ = 0;
}

std::uint64_t MemoryConsole::clock_ms() const {
  return clock_ms_;
}

const std::string& MemoryConsole::raw_output() const {
  return raw_output_;
}

const std::vector<MemoryConsole::Beep>& MemoryConsole::beeps() const {
  return beeps_;
}

// The count includes calls that an injected fault failed, since injected_failure counts a call
// before it decides its outcome.
std::uint64_t MemoryConsole::call_count(ConsoleCall call) const {
  return call_counts_[static_cast<std::size_t>(call)];
}

void MemoryConsole::reset_call_counts() {
  call_counts_.fill(0);
}

// The fault is stored as calls to let through, then calls to fail, and it replaces any earlier
// fault for the same call. For example, fail_call(c, 2, 3) lets calls 1 to 3 reach the model,
// fails calls 4 and 5, and lets every later call through again. reset_call_counts leaves faults as
// they are.
void MemoryConsole::fail_call(ConsoleCall call, std::uint32_t times, std::uint32_t after) {
  faults_[static_cast<std::size_t>(call)] = {after, times};
}

// Counts the call, then uses up the calls still to let through before any failure. True means this
// call must fail and must not reach the model. With no fault set, both counters are zero and every
// call passes.
bool MemoryConsole::injected_failure(ConsoleCall call) {
  const auto index = static_cast<std::size_t>(call);
  ++call_counts_[index];
  Fault& fault = faults_[index];
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  if (fault.fail > 0) {
    --fault.fail;
    return true;
  }
  return false;
}

// --- Handles, modes and the screen ---------------------------------------------

ConsoleHandle MemoryConsole::get_std_handle(StdStream which) {
  // An injected failure yields handle 0, which is neither INPUT_HANDLE nor OUTPUT_HANDLE, so every
  // later call made with it is refused by the model as well.
  return injected_failure(ConsoleCall::get_std_handle) ? 0 : ConsoleModel::get_std_handle(which);
}

bool MemoryConsole::get_console_mode(ConsoleHandle handle, std::uint32_t& mode) {
  // The && stops at an injected failure, so a failed call leaves the model untouched: no mode is
  // written and no mode is changed.
  return !injected_failure(ConsoleCall::get_console_mode) &&
         ConsoleModel::get_console_mode(handle, mode);
}

bool MemoryConsole::set_console_mode(ConsoleHandle handle, std::uint32_t mode) {
  return !injected_failure(ConsoleCall::set_console_mode) &&
         ConsoleModel::set_console_mode(handle, mode);
}

bool MemoryConsole::get_screen_buffer_info(ConsoleHandle handle, ConsoleBufferInfo& info) {
  return !injected_failure(ConsoleCall::get_screen_buffer_info) &&
         ConsoleModel::get_screen_buffer_info(handle, info);
}

bool MemoryConsole::set_cursor_position(ConsoleHandle handle, ConsoleCoord cell) {
  return !injected_failure(ConsoleCall::set_cursor_position) &&
         ConsoleModel::set_cursor_position(handle, cell);
}

bool MemoryConsole::get_cursor_info(ConsoleHandle handle, ConsoleCursorInfo& info) {
  return !injected_failure(ConsoleCall::get_cursor_info) &&
         ConsoleModel::get_cursor_info(handle, info);
}

bool MemoryConsole::set_cursor_info(ConsoleHandle handle, const ConsoleCursorInfo& info) {
  return !injected_failure(ConsoleCall::set_cursor_info) &&
         ConsoleModel::set_cursor_info(handle, info);
}

bool MemoryConsole::fill_attribute(ConsoleHandle handle, std::uint16_t attributes,
                                   std::uint32_t count, ConsoleCoord first,
                                   std::uint32_t& written) {
  // Zeroed here because an injected failure never reaches the model, which would otherwise zero
  // it.
  written = 0;
  return !injected_failure(ConsoleCall::fill_attribute) &&
         ConsoleModel::fill_attribute(handle, attributes, count, first, written);
}

bool MemoryConsole::fill_character(ConsoleHandle handle, std::uint8_t ch, std::uint32_t count,
                                   ConsoleCoord first, std::uint32_t& written) {
  written = 0;
  return !injected_failure(ConsoleCall::fill_character) &&
         ConsoleModel::fill_character(handle, ch, count, first, written);
}

bool MemoryConsole::scroll_buffer(ConsoleHandle handle, const ConsoleRect& source,
                                  const ConsoleRect* clip, ConsoleCoord destination,
                                  ConsoleCell fill) {
  return !injected_failure(ConsoleCall::scroll_buffer) &&
         ConsoleModel::scroll_buffer(handle, source, clip, destination, fill);
}

bool MemoryConsole::write_output(ConsoleHandle handle, const ConsoleCell* cells,
                                 ConsoleCoord cells_size, ConsoleCoord cells_origin,
                                 ConsoleRect& region) {
  return !injected_failure(ConsoleCall::write_output) &&
         ConsoleModel::write_output(handle, cells, cells_size, cells_origin, region);
}

bool MemoryConsole::write_characters(ConsoleHandle handle, const std::uint8_t* chars,
                                     std::uint32_t count, std::uint16_t attributes,
                                     ConsoleCoord first) {
  // It is counted and failed as write_output, so one fault covers both ways of writing cells, and
  // call_count(write_output) totals them.
  return !injected_failure(ConsoleCall::write_output) &&
         ConsoleModel::write_characters(handle, chars, count, attributes, first);
}

bool MemoryConsole::set_window_info(ConsoleHandle handle, bool absolute,
                                    const ConsoleRect& window) {
  return !injected_failure(ConsoleCall::set_window_info) &&
         ConsoleModel::set_window_info(handle, absolute, window);
}

bool MemoryConsole::write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                               std::uint32_t& written) {
  written = 0;
  // Bytes are recorded only after the model accepts them. Bytes sent to any handle other than
  // OUTPUT_HANDLE, or a null pointer with a nonzero count, fail and leave raw_output_ unchanged.
  if (injected_failure(ConsoleCall::write_file) ||
      !ConsoleModel::write_file(handle, bytes, count, written)) {
    return false;
  }
  // With a count of 0 the pointer may be null, so nothing is appended.
  if (count > 0) {
    raw_output_.append(static_cast<const char*>(bytes), count);
  }
  return true;
}

bool MemoryConsole::beep(std::uint32_t frequency_hz, std::uint32_t duration_ms) {
  // A failed beep is counted, but it records no tone and leaves the virtual clock where it was.
  if (injected_failure(ConsoleCall::beep)) {
    return false;
  }
  // Each beep that succeeds is kept in order with its frequency and duration, for beeps() to
  // report.
  beeps_.push_back({frequency_hz, duration_ms});
  advance_clock(duration_ms); // the call returns when the tone has ended
  return true;
}
