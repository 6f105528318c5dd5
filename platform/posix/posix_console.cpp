// Start-up and shut-down of the terminal backend: the terminal's capabilities, the
// exchange that asks its cursor and whether it repeats characters, the bytes that give
// it back.
#include "platform/posix/posix_console.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string_view>
#include <unistd.h>

#include "platform/posix/posix_console_clock.h"
#include "platform/posix/terminal_control.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_signals.h"
#include "platform/posix/terminal_startup.h"

namespace {

// Ends a synchronized update that a signal cut short.
constexpr std::string_view SYNC_END = "\x1b[?2026l";
constexpr std::string_view WIN32_INPUT_ON = "\x1b[?9001h";
constexpr std::string_view WIN32_INPUT_OFF = "\x1b[?9001l";
constexpr TerminalSize FALLBACK_SIZE{80, 25};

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

// A console of the terminal's size, asked once.
ConsoleModel start_model(bool output_terminal) {
  TerminalSize size;
  if (!output_terminal || !terminal_size(STDOUT_FILENO, size)) {
    size = FALLBACK_SIZE;
  }
  return {size.width, size.height};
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

// The terminal's own non-blocking reader; standard input itself when the terminal
// cannot be opened again (another user's, as after su).
int input_reader() {
  const int reader = terminal_open_reader(STDIN_FILENO);
  return reader >= 0 ? reader : STDIN_FILENO;
}

// Scroll margins back to the whole screen (given in full: some terminals read a
// missing parameter wrongly) for an update a signal cut short; setting them homes the
// cursor, so it is saved around them.
std::string margins_reset(int height) {
  std::string bytes = "\x1b"
                      "7";
  term_append_margins(bytes, 0, height - 1);
  bytes += "\x1b"
           "8";
  return bytes;
}

} // namespace

// The model is made once the streams are known (the fallback size until then).
PosixConsole::PosixConsole()
    : ModelConsole(FALLBACK_SIZE.width, FALLBACK_SIZE.height),
      input_terminal_(open_closed_standard_streams() && isatty(STDIN_FILENO) == 1),
      caps_(terminal_caps_from_environment()),
      output_terminal_(isatty(STDOUT_FILENO) == 1 && caps_.screen), utf8_(locale_is_utf8()),
      renderer_(utf8_, caps_), decoder_(utf8_), input_fd_(input_terminal_ ? input_reader() : -1),
      last_read_ms_(monotonic_ms()) {
  memory_ = start_model(output_terminal_);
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
  terminal_setup(input_terminal_ ? STDIN_FILENO : -1, output_terminal_ ? STDOUT_FILENO : -1, enter,
                 leave);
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
void PosixConsole::query_cursor() {
  const bool output_readable = (fcntl(STDOUT_FILENO, F_GETFL) & O_ACCMODE) == O_RDWR;
  const int reply_fd = input_terminal_ ? STDIN_FILENO : output_readable ? STDOUT_FILENO : -1;
  if (reply_fd < 0) {
    return;
  }
  DecodedInput decoded;
  TerminalStartup startup(decoder_, memory_.width(), memory_.height());
  while (!startup.done()) {
    if (const std::string_view query = startup.output(); !query.empty()) {
      startup.sent(terminal_write(STDOUT_FILENO, query));
      continue;
    }
    // The time spent in poll is silence; the bytes it finds came at its end.
    pollfd p{reply_fd, POLLIN, 0};
    const std::uint64_t before = monotonic_ms();
    const int ready = poll(&p, 1, static_cast<int>(startup.wait_ms()));
    bool interrupted = ready < 0 && errno == EINTR;
    const std::uint64_t waited = monotonic_ms() - before;
    startup.elapse(static_cast<std::uint32_t>(std::min<std::uint64_t>(waited, UINT32_MAX)),
                   decoded);
    char bytes[256];
    const ssize_t n = ready > 0 && readable(p) ? read(reply_fd, bytes, sizeof bytes) : 0;
    interrupted = interrupted || (n < 0 && errno == EINTR);
    if (n > 0) {
      startup.feed(std::string_view(bytes, static_cast<std::size_t>(n)), decoded);
    } else if (!interrupted) {
      startup.input_ended();
    }
  }
  // A coordinate of 0 comes from a terminal that counts from 0, whose every reply is
  // off by one: the position stays unknown, as without a reply.
  if (startup.cursor() != TerminalStartup::UNKNOWN) {
    memory_.set_cursor(startup.cursor());
  }
  start_cursor_ = startup.terminal_cursor();
  caps_.repeat = startup.repeats();
  last_read_ms_ = monotonic_ms();
  queue_records(decoded);
}

void PosixConsole::shut_down() {
  update();
  const std::lock_guard guard(terminal_lock());
  terminal_release();
}
