// Waiting and time in the terminal backend: every wait reads the terminal and wakes
// for signals; the clocks are the monotonic clock.
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/posix_console.h"
#include "platform/posix/posix_console_clock.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_signals.h"

// Without a deadline of the caller's and without a held escape the poll has no
// timeout: the process sleeps until the terminal sends bytes or a signal (a resize,
// a resume, a close) or idle_wake writes to the wake pipe.
[[gnu::hot]] void PosixConsole::wait(int timeout_ms) {
  const int held = decoder_.timeout_ms();
  if (held >= 0 && (timeout_ms < 0 || held < timeout_ms)) {
    timeout_ms = held;
  }
  // A terminal with more bytes than are held for the program is not waited on: they
  // stay in the terminal until the program takes some records. A terminal that has
  // gone is never polled again (input_fd_ is -1), so a hang-up cannot make a wait
  // without a timeout return at once for ever.
  const int input = memory_.pending_records() < RECORDS_HELD_MAX ? input_fd_ : -1;
  pollfd fds[2] = {{signals_wake_fd(), POLLIN, 0}, {input, POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms);
  // The poll says what has something, so nothing is asked again: the wake pipe is
  // read only when it holds a wake-up (or a signal cut the poll short, whose handler
  // may have written one), and a terminal that hung up with nothing left to read
  // (POLLHUP, POLLERR, POLLNVAL without POLLIN) is gone now. One that still has
  // bytes is read to its end by the next pump, which then finds the hang-up.
  if (ready < 0 || readable(fds[0])) {
    signals_drain_wake();
  }
  if (fds[1].revents != 0 && !readable(fds[1])) {
    terminal_gone();
  }
  looked_empty_ns_ = 0;
}

void PosixConsole::sleep(std::uint32_t ms) {
  update();
  pass_time(ms);
}

// The terminal is read all the while, so that each byte is timed when it arrives: an
// Escape typed during the wait is not joined to a key typed after it.
void PosixConsole::pass_time(std::uint32_t ms) {
  const std::uint64_t deadline = monotonic_ms() + ms;
  for (;;) {
    pump();
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline) {
      return;
    }
    wait(static_cast<int>(deadline - now));
  }
}

[[gnu::hot]] void PosixConsole::idle_wait(std::uint32_t timeout_ms) {
  pump();
  if (memory_.pending_records() > 0) {
    return;
  }
  update();
  if (timeout_ms == IDLE_WAIT_FOREVER) {
    wait(-1);
  } else {
    wait(timeout_ms > INT32_MAX ? INT32_MAX : static_cast<int>(timeout_ms));
  }
  pump();
}

void PosixConsole::idle_wake() {
  signals_wake();
}

bool PosixConsole::query_performance_frequency(std::int64_t& frequency) {
  frequency = 1'000'000'000;
  return true;
}

bool PosixConsole::query_performance_counter(std::int64_t& count) {
  count = static_cast<std::int64_t>(monotonic_ns());
  return true;
}

std::uint32_t PosixConsole::get_tick_count() {
  return static_cast<std::uint32_t>(monotonic_ms());
}

bool PosixConsole::beep(std::uint32_t, std::uint32_t duration_ms) {
  update();
  if (output_terminal_) {
    const std::lock_guard guard(terminal_lock());
    if (!terminal_released()) {
      terminal_write(STDOUT_FILENO, "\a");
    }
  }
  pass_time(duration_ms); // the call returns when the tone would have ended
  return true;
}
