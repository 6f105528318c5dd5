#include "platform/posix/posix_console.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string_view>
#include <unistd.h>

#include "platform/posix/terminal_control.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_signals.h"
#include "platform/us_keyboard.h"

namespace {

// Ends a synchronized update that a signal cut short.
constexpr std::string_view SYNC_END = "\x1b[?2026l";
constexpr std::string_view WIN32_INPUT_ON = "\x1b[?9001h";
constexpr std::string_view WIN32_INPUT_OFF = "\x1b[?9001l";
constexpr std::string_view CURSOR_QUERY = "\x1b[6n";
// A space, then REP asking for it twice more: three cells on a terminal that repeats.
constexpr std::string_view REPEAT_PROBE = " \x1b[2b";
constexpr int REPEAT_PROBE_CELLS = 3;
constexpr TerminalSize FALLBACK_SIZE{80, 25};
constexpr std::uint16_t VK_CANCEL = 0x03; // Ctrl+Break

std::uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t monotonic_ms() {
  return monotonic_ns() / 1'000'000u;
}

// The user's locale decides the character set; the program itself keeps running in
// the "C" locale.
bool locale_is_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

TerminalSize start_size(bool output_terminal) {
  TerminalSize size;
  return output_terminal && terminal_size(STDOUT_FILENO, size) ? size : FALLBACK_SIZE;
}

// A standard descriptor that was closed when the program started is opened on
// /dev/null before anything else takes a descriptor: the program's own pipes never
// become its input or output. A closed input is input that has ended; a closed
// output is output that is not a terminal.
bool open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
  return true;
}

bool ctrl_held(const KeyEventRecord& key) {
  return (key.control_state & (KEYSTATE_LEFT_CTRL | KEYSTATE_RIGHT_CTRL)) != 0;
}

// Bytes wait to be read (also when the other end hung up after sending them); false
// when only POLLHUP, POLLERR or POLLNVAL came back (macOS gives POLLNVAL for some
// terminals), which a read would not clear.
bool readable(const pollfd& p) {
  return (p.revents & POLLIN) != 0;
}

// Scroll margins back to the whole screen (given in full: some terminals read a
// missing parameter wrongly) for an update a signal cut short; setting them homes the
// cursor, so it is saved around them.
std::string margins_reset(int height) {
  return "\x1b"
         "7\x1b[1;" +
         std::to_string(height) +
         "r\x1b"
         "8";
}

} // namespace

PosixConsole::PosixConsole()
    : input_terminal_(open_closed_standard_streams() && isatty(STDIN_FILENO) == 1),
      caps_(terminal_caps_from_environment()),
      output_terminal_(isatty(STDOUT_FILENO) == 1 && caps_.screen), utf8_(locale_is_utf8()),
      memory_(start_size(output_terminal_).width, start_size(output_terminal_).height),
      renderer_(utf8_, caps_), decoder_(utf8_), input_fd_(input_terminal_ ? STDIN_FILENO : -1),
      last_read_ms_(monotonic_ms()) {
  memory_.set_output_redirected(!output_terminal_);
  memory_.set_input_redirected(!input_terminal_);
  std::string enter;
  std::string leave;
  if (output_terminal_) {
    enter = renderer_.enter_modes();
    if (input_terminal_ && caps_.win32_input) {
      enter += WIN32_INPUT_ON;
    }
    leave = leave_bytes(memory_.height());
  }
  terminal_setup(input_fd_, output_terminal_ ? STDOUT_FILENO : -1, enter, leave);
  signals_install();
  control_start();
  terminal_enter_raw();
  if (output_terminal_) {
    // The screen is left as it is: what it shows is unknown until the program
    // writes over it.
    memory_.set_cells_unknown();
    query_cursor();
  }
  // The program's modes only after the cursor query: a terminal in win32-input-mode
  // might encode its reply as key records.
  terminal_enter();
  if (output_terminal_) {
    renderer_.start(memory_.width(), memory_.height(), start_cursor_, caps_.repeat);
  }
}

// Each leaving sequence undoes only what was set; any sequence a signal cut short
// ends at the first ESC of these bytes.
std::string PosixConsole::leave_bytes(int height) const {
  std::string leave;
  if (caps_.synchronized) {
    leave += SYNC_END;
  }
  if (caps_.margins) {
    leave += margins_reset(height);
  }
  leave += renderer_.leave_modes();
  if (input_terminal_ && caps_.win32_input) {
    leave += WIN32_INPUT_OFF;
  }
  return leave;
}

// The reply arrives among whatever the user types meanwhile: those keys are kept.
// A reply that comes after the wait is swallowed by the decoder later.
//
// Whether the terminal repeats characters (REP) is seen from where a second reply
// puts the cursor after a space and a request to repeat it twice: three columns on,
// or one. The spaces fall on cells right of the cursor, blank on the fresh line a
// program starts on; near the right edge, where they could wrap, there is no check.
void PosixConsole::query_cursor() {
  const bool output_readable = (fcntl(STDOUT_FILENO, F_GETFL) & O_ACCMODE) == O_RDWR;
  const int reply_fd = input_terminal_ ? STDIN_FILENO : output_readable ? STDOUT_FILENO : -1;
  if (reply_fd < 0) {
    return;
  }
  DecodedInput decoded;
  const std::uint64_t deadline = monotonic_ms() + CURSOR_QUERY_MS;
  CursorReport start;
  // A coordinate of 0 comes from a terminal that counts from 0, whose every reply is
  // off by one: the position stays unknown, as without a reply.
  if (ask_cursor(reply_fd, "", deadline, decoded, start) && start.column >= 1 && start.row >= 1) {
    const auto clamp = [](int value, int limit) {
      return static_cast<std::int16_t>(value > limit ? limit - 1 : value - 1);
    };
    memory_.set_cursor({clamp(start.column, memory_.width()), clamp(start.row, memory_.height())});
    start_cursor_ = memory_.cursor();
    CursorReport probed;
    if (start.column + REPEAT_PROBE_CELLS <= memory_.width()) {
      start_cursor_ = {-1, -1};
      if (ask_cursor(reply_fd, REPEAT_PROBE, deadline, decoded, probed) &&
          probed.row == start.row && probed.column > start.column) {
        caps_.repeat = probed.column == start.column + REPEAT_PROBE_CELLS;
        start_cursor_ = {static_cast<std::int16_t>(probed.column - 1),
                         static_cast<std::int16_t>(probed.row - 1)};
      }
    }
  }
  last_read_ms_ = monotonic_ms();
  queue_records(decoded);
}

// Writes `before` and the cursor query, and reads until the reply or the deadline.
bool PosixConsole::ask_cursor(int reply_fd, std::string_view before, std::uint64_t deadline_ms,
                              DecodedInput& decoded, CursorReport& report) {
  if (!terminal_write(STDOUT_FILENO, std::string(before) + std::string(CURSOR_QUERY))) {
    return false;
  }
  decoder_.expect_cursor_report();
  const std::size_t reports = decoded.cursor_reports.size();
  while (decoded.cursor_reports.size() == reports) {
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline_ms) {
      return false;
    }
    pollfd p{reply_fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadline_ms - now));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    char bytes[256];
    const ssize_t n = ready > 0 && readable(p) ? read(reply_fd, bytes, sizeof bytes) : 0;
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), decoded);
  }
  report = decoded.cursor_reports.back();
  return true;
}

void PosixConsole::shut_down() {
  update();
  const std::lock_guard guard(terminal_lock());
  terminal_release();
}

// Records wait in memory until the program takes them; past this many the terminal's
// bytes stay in the terminal until it does, so a long paste cannot fill memory.
constexpr std::size_t RECORDS_HELD_MAX = 4096;

void PosixConsole::pump() {
  if (input_fd_ >= 0 && memory_.pending_records() < RECORDS_HELD_MAX) {
    DecodedInput decoded;
    read_terminal(decoded);
    queue_records(decoded);
  }
  if (signals_take_resize()) {
    apply_resize();
  }
  if (signals_take_repaint()) {
    renderer_.invalidate();
    screen_changed_ = true;
  }
}

// Silence is measured between looks that found nothing: bytes found now arrived at
// some moment since the last look, so that time counts as no silence at all. The
// escape timeout thus never depends on how the bytes were split across reads.
void PosixConsole::read_terminal(DecodedInput& decoded) {
  char bytes[4096];
  for (;;) {
    pollfd p{input_fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    const std::uint64_t now = monotonic_ms();
    if (ready > 0 && !readable(p)) {
      terminal_gone();
      return;
    }
    if (ready <= 0) {
      const std::uint64_t silence = now - last_read_ms_;
      decoder_.elapse(silence > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(silence),
                      decoded);
      last_read_ms_ = now;
      return;
    }
    const ssize_t n = read(input_fd_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), decoded);
      last_read_ms_ = now;
      if (decoded.records.size() >= RECORDS_HELD_MAX) {
        return; // the rest waits in the terminal
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      terminal_gone();
      return;
    }
  }
}

// What a key of the terminal does before it is a key: with processed input, Ctrl+C and
// Ctrl+Break (the terminal's interrupt and quit keys, which raw mode delivers as
// bytes 3 and 0x1C) are control events; Ctrl+Z suspends the program as the
// terminal's suspend key would.
PosixConsole::KeyAction PosixConsole::key_action(const InputRecord& record, bool processed) {
  if (record.event_type != EVENT_KEY) {
    return KeyAction::queue;
  }
  const KeyEventRecord& key = record.key;
  if (processed && (key.virtual_key == VK_CANCEL || (key.ascii_char == 0x1C && ctrl_held(key)))) {
    return KeyAction::control_break;
  }
  if (processed && key.ascii_char == 3 && ctrl_held(key)) {
    return KeyAction::control_c;
  }
  if (key.ascii_char == 0x1A && ctrl_held(key)) {
    return KeyAction::suspend;
  }
  return KeyAction::queue;
}

// A control key acts on its key-down and gives no record at all.
void PosixConsole::queue_records(const DecodedInput& decoded) {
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
// is not polled again, so nothing spins until the process ends.
void PosixConsole::terminal_gone() {
  input_fd_ = -1;
  signals_post_control(CONTROL_CLOSE);
}

// The buffer keeps what a smaller window no longer shows, as a console's buffer does,
// so a window grown back shows the picture again; the window stays at its top-left.
void PosixConsole::apply_resize() {
  TerminalSize size;
  const ConsoleRect window = memory_.window();
  if (!output_terminal_ || !terminal_size(STDOUT_FILENO, size) ||
      (window.left == 0 && window.top == 0 && size.width == window.right + 1 &&
       size.height == window.bottom + 1)) {
    return;
  }
  const auto width = std::max(size.width, memory_.width());
  const auto height = std::max(size.height, memory_.height());
  if (width != memory_.width() || height != memory_.height()) {
    memory_.set_buffer_size(width, height);
  }
  memory_.set_window({0, 0, static_cast<std::int16_t>(size.width - 1),
                      static_cast<std::int16_t>(size.height - 1)});
  renderer_.resize(size.width, size.height);
  terminal_set_leave_bytes(leave_bytes(size.height));
  screen_changed_ = true;
  if (input_terminal_) {
    InputRecord record;
    record.event_type = EVENT_WINDOW_BUFFER_SIZE;
    record.buffer_size = {memory_.width(), memory_.height()};
    memory_.queue_record(record);
  }
}

// The renderer puts a large update inside a synchronized update itself.
void PosixConsole::update() {
  if (!output_terminal_ || !screen_changed_) {
    return;
  }
  screen_changed_ = false;
  update_bytes_.clear();
  renderer_.update(memory_, update_bytes_);
  if (update_bytes_.empty()) {
    return;
  }
  const std::lock_guard guard(terminal_lock());
  if (!terminal_released()) {
    terminal_write(STDOUT_FILENO, update_bytes_);
  }
}

void PosixConsole::wait(int timeout_ms) {
  const int held = decoder_.timeout_ms();
  if (held >= 0 && (timeout_ms < 0 || held < timeout_ms)) {
    timeout_ms = held;
  }
  // A terminal with more bytes than are held for the program is not waited on: they
  // stay in the terminal until the program takes some records. Whatever poll says of
  // it (bytes, or POLLHUP, POLLERR, POLLNVAL), the next pump reads or drops it.
  const int input = memory_.pending_records() < RECORDS_HELD_MAX ? input_fd_ : -1;
  pollfd fds[2] = {{signals_wake_fd(), POLLIN, 0}, {input, POLLIN, 0}};
  poll(fds, 2, timeout_ms);
  signals_drain_wake();
}

bool PosixConsole::processed_input() {
  std::uint32_t mode = 0;
  return memory_.get_console_mode(ConsoleModel::INPUT_HANDLE, mode) &&
         (mode & MODE_PROCESSED_INPUT) != 0;
}

// --- Input -------------------------------------------------------------------

bool PosixConsole::peek_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                              std::uint32_t& count) {
  pump();
  const bool ok = memory_.peek_input(handle, records, length, count);
  if (!ok || count == 0) {
    update();
  }
  return ok;
}

bool PosixConsole::read_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                              std::uint32_t& count) {
  if (!input_terminal_) {
    count = 0;
    return false;
  }
  for (;;) {
    pump();
    if (memory_.pending_records() > 0) {
      return memory_.read_input(handle, records, length, count);
    }
    update();
    wait(-1);
  }
}

bool PosixConsole::set_ctrl_handler(ConsoleCtrlHandler handler, bool add) {
  return control_set_handler(handler, add);
}

std::uint32_t PosixConsole::map_virtual_key(std::uint32_t code, std::uint32_t map_type) {
  return map_type == MAP_VK_TO_CHAR ? us_unshifted_char(code) : 0;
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

// --- Waiting and time --------------------------------------------------------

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

void PosixConsole::idle_wait(std::uint32_t timeout_ms) {
  pump();
  if (memory_.pending_records() > 0) {
    return;
  }
  update();
  wait(timeout_ms > INT32_MAX ? INT32_MAX : static_cast<int>(timeout_ms));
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

// --- Output ------------------------------------------------------------------

bool PosixConsole::write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                              std::uint32_t& written) {
  if (output_terminal_ || handle != ConsoleModel::OUTPUT_HANDLE) {
    return memory_.write_file(handle, bytes, count, written);
  }
  const bool ok = terminal_write(STDOUT_FILENO, static_cast<const char*>(bytes), count);
  written = ok ? count : 0;
  return ok;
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
