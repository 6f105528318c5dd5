// The scripted test console: a console model with an input script, scripted standard
// input, a virtual clock, control events, call counts and injected failures. It
// behaves as a real console does for every call of the platform interface, so the
// runtime can be run and observed without a terminal. Tests, benchmarks and fuzz
// targets install one. It is no model-backed console: it shows nothing and has no input
// source to pump, and each of its calls is counted and can fail on its own, so it
// answers every call itself; it keeps the same key mapping and control-handler chain.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_platform.h"
#include "platform/control_handlers.h"
#include "platform/memory/console_model.h"
#include "platform/us_keyboard.h"

// The platform calls, for counting and for fault injection.
enum class ConsoleCall {
  get_std_handle,
  get_console_mode,
  set_console_mode,
  get_screen_buffer_info,
  set_cursor_position,
  get_cursor_info,
  set_cursor_info,
  fill_attribute,
  fill_character,
  scroll_buffer,
  write_output,
  set_window_info,
  write_file,
  beep,
  peek_input,
  read_input,
  set_ctrl_handler,
  map_virtual_key,
  read_stdin,
  sleep,
  idle_wait,
  query_performance_frequency,
  query_performance_counter,
  get_tick_count,
  count_ // number of calls; not a call
};

class MemoryConsole : public ConsolePlatform, public ConsoleModel {
public:
  static constexpr std::int64_t PERF_FREQUENCY = 10'000'000; // ticks per second

  // A buffer of width by height cells, all spaces in attribute 7, the window showing
  // all of it, the cursor visible at (0, 0).
  MemoryConsole(std::int16_t width, std::int16_t height);

  // --- Set-up (the screen's own set-up is the model's) --------------------------
  void set_performance_counter(bool available);
  // Virtual clock, in milliseconds since its origin.
  void set_clock_ms(std::uint64_t ms);
  std::uint64_t clock_ms() const;

  // --- Input script ----------------------------------------------------------
  // Each character as a US-layout key press: key-down then key-up records with the
  // virtual-key code, scan code, character and Shift state a console delivers.
  void type_text(std::string_view text);
  // A named key with KEYSTATE_* modifiers, as key-down then key-up.
  void press_key(ConsoleKey key, std::uint32_t modifiers = 0);
  // Only the key-down (or only the key-up) record of a named key.
  void key_down(ConsoleKey key, std::uint32_t modifiers = 0, std::uint16_t repeat = 1);
  void key_up(ConsoleKey key, std::uint32_t modifiers = 0);
  // The US-layout key that types ch, pressed with KEYSTATE_* modifiers held (Ctrl or
  // Alt combinations of letters, digits and punctuation). Like press_key it queues no
  // records for the modifier keys themselves.
  void press_char(char ch, std::uint32_t modifiers = 0);
  void queue_record(const InputRecord& record);
  // Bytes that read_stdin delivers when input is redirected, then the end of input.
  void feed_stdin(std::string_view bytes);
  // Raises a control event: the registered handlers are called on a thread of their
  // own, newest first, until one returns true; returns once they have run.
  void raise_control_event(std::uint32_t control_type);
  // Called, instead of waiting for ever, when a sleep, an idle wait or a read finds no
  // input pending and none can come (the script is exhausted), and when a busy poll
  // has peeked at an empty queue a million times with no time passing. Tests make it
  // fail loudly; when it returns, the call goes on as if the wait had ended (an idle
  // wait with a deadline at its deadline, one without with no time passed).
  void set_starvation_handler(std::function<void()> handler);

  // --- Observation (the screen's is the model's) ---------------------------------
  // The bytes written with write_file.
  const std::string& raw_output() const;
  struct Beep {
    std::uint32_t frequency_hz;
    std::uint32_t duration_ms;
  };
  const std::vector<Beep>& beeps() const;
  std::uint64_t call_count(ConsoleCall call) const;
  // The timeout the latest idle_wait asked for (IDLE_WAIT_FOREVER: none); 0 before
  // the first.
  std::uint32_t last_idle_wait_ms() const { return last_idle_wait_ms_; }
  void reset_call_counts();
  // The next `times` calls of this kind fail (after skipping `after` successful
  // ones) as the real call fails: false, nothing changed.
  void fail_call(ConsoleCall call, std::uint32_t times = 1, std::uint32_t after = 0);

  // --- ConsolePlatform -------------------------------------------------------
  ConsoleHandle get_std_handle(StdStream which) override;
  bool get_console_mode(ConsoleHandle handle, std::uint32_t& mode) override;
  bool set_console_mode(ConsoleHandle handle, std::uint32_t mode) override;
  bool get_screen_buffer_info(ConsoleHandle handle, ConsoleBufferInfo& info) override;
  bool set_cursor_position(ConsoleHandle handle, ConsoleCoord cell) override;
  bool get_cursor_info(ConsoleHandle handle, ConsoleCursorInfo& info) override;
  bool set_cursor_info(ConsoleHandle handle, const ConsoleCursorInfo& info) override;
  bool fill_attribute(ConsoleHandle handle, std::uint16_t attributes, std::uint32_t count,
                      ConsoleCoord first, std::uint32_t& written) override;
  bool fill_character(ConsoleHandle handle, std::uint8_t ch, std::uint32_t count,
                      ConsoleCoord first, std::uint32_t& written) override;
  bool scroll_buffer(ConsoleHandle handle, const ConsoleRect& source, const ConsoleRect* clip,
                     ConsoleCoord destination, ConsoleCell fill) override;
  bool write_output(ConsoleHandle handle, const ConsoleCell* cells, ConsoleCoord cells_size,
                    ConsoleCoord cells_origin, ConsoleRect& region) override;
  // Counted, and failed, as the write_output it stands for.
  bool write_characters(ConsoleHandle handle, const std::uint8_t* chars, std::uint32_t count,
                        std::uint16_t attributes, ConsoleCoord first) override;
  bool set_window_info(ConsoleHandle handle, bool absolute, const ConsoleRect& window) override;
  bool write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                  std::uint32_t& written) override;
  bool beep(std::uint32_t frequency_hz, std::uint32_t duration_ms) override;
  bool peek_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count) override;
  bool read_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count) override;
  bool set_ctrl_handler(ConsoleCtrlHandler handler, bool add) override;
  std::uint32_t map_virtual_key(std::uint32_t code, std::uint32_t map_type) override;
  std::size_t read_stdin(void* buffer, std::size_t count) override;
  void sleep(std::uint32_t ms) override;
  void idle_wait(std::uint32_t timeout_ms) override;
  void idle_wake() override;
  bool query_performance_frequency(std::int64_t& frequency) override;
  bool query_performance_counter(std::int64_t& count) override;
  std::uint32_t get_tick_count() override;

private:
  struct Fault {
    std::uint32_t skip = 0; // calls still to pass before failing
    std::uint32_t fail = 0; // calls still to fail
  };

  // Counts the call and tells whether it is to fail now.
  bool injected_failure(ConsoleCall call);
  void queue_key(bool down, std::uint16_t vk, std::uint16_t scan, std::uint8_t ch,
                 std::uint32_t state, std::uint16_t repeat = 1);
  void queue_named_key(bool down, ConsoleKey key, std::uint32_t modifiers, std::uint16_t repeat);
  bool input_pending() const;
  void advance_clock(std::uint64_t ms);
  void starve();

  bool performance_counter_ = true;
  std::string stdin_bytes_;
  std::size_t stdin_read_ = 0;
  std::uint64_t empty_peeks_ = 0;
  ControlHandlers ctrl_handlers_;
  std::function<void()> starvation_handler_;

  std::uint64_t clock_ms_ = 0;
  std::atomic<bool> wake_requested_{false};
  std::uint32_t last_idle_wait_ms_ = 0;

  std::string raw_output_;
  std::vector<Beep> beeps_;
  std::array<std::uint64_t, static_cast<std::size_t>(ConsoleCall::count_)> call_counts_{};
  std::array<Fault, static_cast<std::size_t>(ConsoleCall::count_)> faults_{};
};
