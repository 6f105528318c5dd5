// The input side of the terminal backend: reading the terminal, what its keys do,
// the wait for input, control handlers, redirected standard input.
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "platform/posix/posix_console.h"
#include "platform/posix/posix_console_clock.h"
#include "platform/posix/terminal_control.h"
#include "platform/posix/terminal_signals.h"

namespace {

bool ctrl_held(const KeyEventRecord& key) {
  return (key.control_state & (KEYSTATE_LEFT_CTRL | KEYSTATE_RIGHT_CTRL)) != 0;
}

// What the terminal has, as read gives it: EAGAIN when it has nothing. The terminal's
// own reader never blocks and is simply read; standard input itself, read only when the
// terminal could not be opened again, would block, so it is asked first.
ssize_t read_available(int fd, char* bytes, std::size_t count) {
  if (fd == STDIN_FILENO) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready <= 0) {
      errno = ready < 0 && errno == EINTR ? EINTR : EAGAIN;
      return -1;
    }
    if (!readable(p)) {
      return 0; // hung up with nothing left: as the end of input
    }
  }
  return read(fd, bytes, count);
}

} // namespace

// The runtime asks for input several times for each key. A look at the terminal that
// found nothing is not repeated until a wait has passed or a moment has gone by, so a
// key's bytes still reach the program at once, without a system call for every ask.
bool PosixConsole::terminal_worth_a_look() const {
  constexpr std::uint64_t LOOK_AGAIN_NS = 1'000'000;
  return looked_empty_ns_ == 0 || monotonic_ns() - looked_empty_ns_ >= LOOK_AGAIN_NS;
}

[[gnu::hot]] void PosixConsole::pump() {
  if (input_fd_ >= 0 && memory_.pending_records() < RECORDS_HELD_MAX && terminal_worth_a_look()) {
    // The buffers of the last read are used again: a read that allocated as much
    // as it decoded, each of a size of its own, crept into fresh memory now and then.
    DecodedInput decoded = std::move(spare_decoded_);
    decoded.records.clear();
    decoded.cursor_reports.clear();
    read_terminal(decoded);
    queue_records(decoded);
    spare_decoded_ = std::move(decoded);
  }
  if (signals_take_resize()) {
    apply_resize();
  }
  if (signals_take_repaint()) {
    renderer_.invalidate();
  }
}

// Silence is measured between looks that found nothing: bytes found now arrived at
// some moment since the last look, so that time counts as no silence at all. The
// escape timeout thus never depends on how the bytes were split across reads.
// The terminal is read until it has nothing, never asked first: asking a terminal
// costs as much as reading it. A read that left room in the buffer took everything
// the terminal had, and counts as the look that found nothing: one more read would
// find nothing only after the kernel finished its work on the key's bytes, which
// would delay the key's answer by more than the program takes to make it.
[[gnu::hot]] void PosixConsole::read_terminal(DecodedInput& decoded) {
  char bytes[4096];
  for (;;) {
    const ssize_t n = read_available(input_fd_, bytes, sizeof bytes);
    const std::uint64_t now_ns = monotonic_ns();
    if (n > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), decoded);
      last_read_ms_ = now_ns / 1'000'000u;
      if (decoded.records.size() >= RECORDS_HELD_MAX) {
        return; // the rest waits in the terminal
      }
      if (static_cast<std::size_t>(n) < sizeof bytes) {
        looked_empty(now_ns, decoded);
        return;
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      looked_empty(now_ns, decoded);
      return;
    } else {
      terminal_gone(); // read 0 bytes (hung up) or failed (EIO once the terminal closed)
      return;
    }
  }
}

void PosixConsole::looked_empty(std::uint64_t now_ns, DecodedInput& decoded) {
  looked_empty_ns_ = now_ns;
  const std::uint64_t now = now_ns / 1'000'000u;
  const std::uint64_t silence = now - last_read_ms_;
  decoder_.elapse(silence > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(silence), decoded);
  last_read_ms_ = now;
}

// What a key of the terminal does before it is a key: with processed input, Ctrl+C and
// Ctrl+Break are control events, as on every console, and so is the terminal's quit
// key Ctrl+\ (raw mode delivers the interrupt and quit keys as bytes 3 and 0x1C), as
// Ctrl+Break; Ctrl+Z suspends the program as the terminal's suspend key would.
PosixConsole::KeyAction PosixConsole::key_action(const InputRecord& record, bool processed) {
  if (record.event_type != EVENT_KEY) {
    return KeyAction::queue;
  }
  const KeyEventRecord& key = record.key;
  if (const auto control = control_event(key); processed && control) {
    return *control == CONTROL_C ? KeyAction::control_c : KeyAction::control_break;
  }
  if (processed && key.ascii_char == 0x1C && ctrl_held(key)) {
    return KeyAction::control_break;
  }
  if (key.ascii_char == 0x1A && ctrl_held(key)) {
    return KeyAction::suspend;
  }
  return KeyAction::queue;
}

// A control key acts on its key-down and gives no record at all.
[[gnu::hot]] void PosixConsole::queue_records(const DecodedInput& decoded) {
  if (!input_terminal_) {
    return;
  }
  const bool processed = processed_input();
  for (const InputRecord& record : decoded.records) {
    const KeyAction action = key_action(record, processed);
    if (action == KeyAction::queue) {
      memory_.queue_record(record);
    } else if (record.key.key_down) {
      act_on_key(action);
    }
  }
}

void PosixConsole::act_on_key(KeyAction action) {
  switch (action) {
  case KeyAction::control_break:
    signals_post_control(CONTROL_BREAK);
    break;
  case KeyAction::control_c:
    signals_post_control(CONTROL_C);
    break;
  case KeyAction::suspend:
    update();
    signals_suspend();
    break;
  case KeyAction::queue:
    break;
  }
}

// End of input or an error: the terminal has gone, as when its window is closed. It
// is not polled again, so nothing spins until the process ends. With the hang-up
// ignored nothing ends the process: from then on the input is a stream that has
// ended, as redirected input that has run out.
void PosixConsole::terminal_gone() {
  if (input_fd_ != STDIN_FILENO && input_fd_ >= 0) {
    close(input_fd_); // the terminal's own reader
  }
  input_fd_ = -1;
  if (signals_ignored_at_start(SIGHUP)) {
    memory_.set_input_redirected(true);
  }
  signals_post_control(CONTROL_CLOSE);
}

void PosixConsole::wait_for_input() {
  wait(-1);
}

bool PosixConsole::set_ctrl_handler(ConsoleCtrlHandler handler, bool add) {
  return control_set_handler(handler, add);
}

std::size_t PosixConsole::read_stdin(void* buffer, std::size_t count) {
  update();
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, count);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard input came non-blocking from whoever started the program: no byte
      // yet is not the end of input.
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, -1) > 0 && (p.revents & (POLLIN | POLLHUP)) == 0) {
        return 0; // POLLERR or POLLNVAL: no byte will ever come
      }
      continue;
    }
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}
