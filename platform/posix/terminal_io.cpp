#include "platform/posix/terminal_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/posix_console_clock.h"

namespace {

// Room for the mode bytes of the renderer and of this backend, with plenty to spare.
constexpr std::size_t MODE_BYTES_CAP = 512;
// Giving the terminal back never waits longer than this for it to take the bytes: a
// terminal that stopped reading must not keep a process from ending.
constexpr int MODE_WRITE_MS = 500;
// At most this many bytes at a time once the terminal has room: a write that fits
// does not block.
constexpr std::size_t MODE_WRITE_CHUNK = 64;

struct TakenTerminal {
  int fd = -1;
  termios saved{};
  termios raw{};
};

struct ModeBytes {
  std::array<char, MODE_BYTES_CAP> bytes{};
  std::size_t count = 0;

  void set(std::string_view text) {
    count = text.size() < bytes.size() ? text.size() : bytes.size();
    std::memcpy(bytes.data(), text.data(), count);
  }
};

// At most two terminals: standard input's and, when it is another, standard output's.
std::array<TakenTerminal, 2> taken;
int output_terminal = -1;
ModeBytes enter_modes;
ModeBytes leave_modes;
std::atomic<bool> released{false};

bool same_terminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void take(std::size_t slot, int fd, bool keep_signals) {
  TakenTerminal& t = taken[slot];
  if (tcgetattr(fd, &t.saved) != 0) {
    return;
  }
  t.fd = fd;
  t.raw = t.saved;
  // Raw mode, but reads still block until a byte arrives: waits use poll, and the
  // file status flags stay as the program found them.
  cfmakeraw(&t.raw);
  if (keep_signals) {
    t.raw.c_lflag |= ISIG;
  }
  t.raw.c_cc[VMIN] = 1;
  t.raw.c_cc[VTIME] = 0;
}

// The mode bytes as far as the terminal takes them within MODE_WRITE_MS: each piece
// goes out only once poll says there is room, so no write blocks. Async-signal-safe.
void write_modes(const ModeBytes& modes) {
  const char* bytes = modes.bytes.data();
  std::size_t count = modes.count;
  const std::uint64_t deadline = monotonic_ms() + MODE_WRITE_MS;
  while (count > 0) {
    const std::uint64_t now = monotonic_ms();
    pollfd p{output_terminal, POLLOUT, 0};
    const int ready = now < deadline ? poll(&p, 1, static_cast<int>(deadline - now)) : 0;
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0 || (p.revents & POLLOUT) == 0) {
      return;
    }
    const ssize_t n =
        write(output_terminal, bytes, count < MODE_WRITE_CHUNK ? count : MODE_WRITE_CHUNK);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return;
    }
  }
}

void give_back() {
  const int saved_errno = errno;
  if (output_terminal >= 0) {
    write_modes(leave_modes);
  }
  // TCSANOW: a terminal that was closed or stopped reading must not hold us here.
  for (const TakenTerminal& t : taken) {
    if (t.fd >= 0) {
      tcsetattr(t.fd, TCSANOW, &t.saved);
    }
  }
  errno = saved_errno;
}

} // namespace

bool terminal_size(int fd, TerminalSize& size) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    return false;
  }
  // A larger terminal shows the console in its top left part.
  size.width = static_cast<std::int16_t>(std::min<int>(ws.ws_col, CONSOLE_COLUMNS_MAX));
  size.height = static_cast<std::int16_t>(std::min<int>(ws.ws_row, CONSOLE_ROWS_MAX));
  return true;
}

[[gnu::hot]] bool terminal_write(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else set the terminal non-blocking: wait until it takes bytes again.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0 || (p.revents & POLLOUT) == 0) {
        return false; // still full, or the terminal has gone (POLLHUP, POLLERR, POLLNVAL)
      }
    } else {
      return false;
    }
  }
  return true;
}

[[gnu::hot]] bool terminal_write(int fd, std::string_view bytes) {
  return terminal_write(fd, bytes.data(), bytes.size());
}

int terminal_open_reader(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) {
    return -1;
  }
  const int reader = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (reader >= 0 && !same_terminal(reader, fd)) {
    close(reader);
    return -1;
  }
  return reader;
}

void terminal_setup(int input_fd, int output_fd, std::string_view enter_bytes,
                    std::string_view leave_bytes) {
  if (input_fd >= 0) {
    take(0, input_fd, false);
  }
  // A terminal that only shows the program is not read for keys: its interrupt and
  // quit keys must still reach the program as signals.
  if (output_fd >= 0 && (input_fd < 0 || !same_terminal(input_fd, output_fd))) {
    take(1, output_fd, true);
  }
  output_terminal = output_fd;
  enter_modes.set(enter_bytes);
  leave_modes.set(leave_bytes);
}

void terminal_set_leave_bytes(std::string_view leave_bytes) {
  sigset_t all;
  sigfillset(&all);
  sigset_t previous;
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  leave_modes.set(leave_bytes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void terminal_enter_raw() {
  if (released.load()) {
    return;
  }
  const int saved_errno = errno;
  for (const TakenTerminal& t : taken) {
    if (t.fd >= 0) {
      tcsetattr(t.fd, TCSANOW, &t.raw);
    }
  }
  errno = saved_errno;
}

void terminal_enter() {
  if (released.load()) {
    return;
  }
  terminal_enter_raw();
  if (output_terminal >= 0) {
    const int saved_errno = errno;
    write_modes(enter_modes);
    errno = saved_errno;
  }
}

void terminal_leave() {
  if (!released.load()) {
    give_back();
  }
}

void terminal_release() {
  if (!released.exchange(true)) {
    give_back();
  }
}

bool terminal_released() {
  return released.load();
}

std::timed_mutex& terminal_lock() {
  static std::timed_mutex lock;
  return lock;
}

void terminal_io_reset() {
  taken = {};
  output_terminal = -1;
  enter_modes = {};
  leave_modes = {};
  released = false;
}
