/*
 * Runs the program under a pseudo-terminal and drives it like a user at a terminal. Bytes passed
 * to type are queued in input_, and pump repeatedly polls the master side: write_input sends
 * queued bytes, while read_output appends everything printed to output_ and feeds the same bytes
 * to a libvterm screen. That screen can queue replies back into input_. The wait helpers call pump
 * in 10 ms steps until their condition holds or time runs out. wait4 reaps the child and records
 * its status. Each pump also samples the child's peak memory from /proc.
 */
#include "tests/hardening/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/terminal_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Truncates to whole milliseconds, so a wait of under 1 ms counts as 0.
int elapsed_ms(Clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Only the four flag words and the control characters are compared; the other members of termios
// play no part.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace

PtySession::PtySession(const Options& options) : width_(options.width), height_(options.height) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width_);
  size.ws_row = static_cast<unsigned short>(height_);
  // If openpty fails, the constructor returns before forking, so pid_ stays -1 and kill_program
  // and signal do nothing.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    return;
  }
  // The slave's settings before the child touches them are the baseline that settings_restored
  // compares against.
  tcgetattr(slave_, &before_);
  // Non-blocking, so the read and write loops end with a failed call as soon as nothing more is
  // ready, instead of stalling pump.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // libvterm takes rows first, then columns.
  vt_ = vterm_new(height_, width_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  // The emulator's replies (the cursor position the program asks for at start) go
  // back as input, as a terminal's do.
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, std::size_t length, void* user) {
        // Replies join the typed bytes and are sent on the next write_input.
        static_cast<PtySession*>(user)->type(std::string(bytes, length));
      },
      this);
  // The quiet period in wait_quiet is measured from construction until the first output arrives.
  last_output_ = Clock::now();

  pid_ = fork();
  if (pid_ == 0) {
    // The terminal becomes the program's controlling terminal, so resizes reach it.
    setsid();
    // Only works after setsid has made the child a session leader without a controlling terminal.
    ioctl(slave_, TIOCSCTTY, 0);
    int input = slave_;
    if (!options.stdin_path.empty()) {
      input = open(options.stdin_path.c_str(), O_RDONLY);
    }
    dup2(input, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    close(master_);
    close(slave_);
    // With the read end closed, nothing reads this pipe, so the program's writes to standard
    // output hit a pipe without a reader; standard error stays on the terminal.
    if (options.stdout_to_closed_pipe) {
      int ends[2];
      if (pipe(ends) == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
      }
    }
    if (options.close_stdin) {
      close(STDIN_FILENO);
    }
    if (options.close_stdout) {
      close(STDOUT_FILENO);
    }
    // SIG_IGN dispositions survive exec, so the program starts with these signals already ignored.
    for (const int signo : options.ignored_signals) {
      std::signal(signo, SIG_IGN);
    }
    setenv("LANG", "C.UTF-8", 1);
    setenv("TERM", "xterm-256color", 1);
    // A sanitized build holds up to 256 MiB of freed memory to catch late uses; a
    // smaller hold keeps its peak close to what the program itself needs.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Keeps any sanitizer options already in the environment and appends the quarantine size after
    // them.
    setenv("ASAN_OPTIONS",
           (std::string(sanitizer != nullptr ? sanitizer : "") + ":quarantine_size_mb=16").c_str(),
           1);
    // CHASE_PROGRAM runs the scenarios against another build, such as the release one.
    const char* program = std::getenv("CHASE_PROGRAM");
    if (program == nullptr || *program == '\0') {
      program = CHASE_BINARY;
    }
    // Runs the program with only argv[0]; status 127 tells the parent the exec failed.
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
}

PtySession::~PtySession() {
  // The child is killed and reaped before the emulator and descriptors go away.
  kill_program();
  if (vt_ != nullptr) {
    vterm_free(vt_);
  }
  if (master_ >= 0) {
    close(master_);
  }
  if (slave_ >= 0) {
    close(slave_);
  }
}

void PtySession::type(const std::string& bytes) {
  input_ += bytes;
}

void PtySession::read_output() {
  char bytes[65536];
  for (;;) {
    const ssize_t n = read(master_, bytes, sizeof bytes);
    // The loop ends at end of file, at an error, or at EAGAIN once the pty is drained.
    if (n <= 0) {
      return;
    }
    output_.append(bytes, static_cast<std::size_t>(n));
    // Each chunk goes both to the raw record and to the emulator, so byte checks and screen checks
    // see the same stream.
    vterm_input_write(vt_, bytes, static_cast<std::size_t>(n));
    last_output_ = Clock::now();
  }
}

void PtySession::write_input() {
  // input_ is never trimmed; written_ marks how much has gone out, and pending_input is the
  // difference.
  while (written_ < input_.size()) {
    const ssize_t n = write(master_, input_.data() + written_, input_.size() - written_);
    if (n <= 0) {
      return;
    }
    written_ += static_cast<std::size_t>(n);
  }
}

// The program's own peak, read while it runs: a forked child counts its parent's
// pages until it executes the program, so the figure the kernel gives at the end
// would include the test's own memory.
void PtySession::sample_memory() {
  if (exited_) {
    return;
  }
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
  if (status == nullptr) {
    return;
  }
  char line[256];
  bool program = false; // the child has executed the program
  while (std::fgets(line, sizeof line, status) != nullptr) {
    long kib = 0;
    // /proc status lists Name before VmHWM. Until the exec, the child still carries the test's own
    // name, so its high-water mark is skipped.
    if (std::strncmp(line, "Name:\tchase\n", 12) == 0) {
      program = true;
    } else if (program && std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) {
      // The kernel's high-water mark only rises, and max keeps the highest value across samples.
      peak_kib_ = std::max(peak_kib_, kib);
    }
  }
  std::fclose(status);
}

void PtySession::pump(int ms) {
  const Clock::time_point start = Clock::now();
  do {
    sample_memory();
    // POLLOUT is requested only while input is queued; otherwise a writable terminal would wake
    // poll at once on every pass.
    pollfd p{master_, static_cast<short>(POLLIN | (pending_input() > 0 ? POLLOUT : 0)), 0};
    // Each poll waits at most 10 ms and never beyond the remaining time. For example, pump(2)
    // waits no more than 2 ms, and pump(0) still runs the loop once with a zero timeout.
    poll(&p, 1, std::max(0, std::min(10, ms - elapsed_ms(start))));
    read_output();
    write_input();
  } while (elapsed_ms(start) < ms);
}

bool PtySession::wait_for_text(const std::string& text, int ms) {
  const Clock::time_point start = Clock::now();
  // The screen is checked before any pump, so text already shown returns true at once.
  while (!screen_contains(text)) {
    if (elapsed_ms(start) >= ms) {
      return false;
    }
    pump(10);
  }
  return true;
}

void PtySession::wait_quiet(int quiet_ms, int ms) {
  const Clock::time_point start = Clock::now();
  // Keeps pumping while a byte arrived within quiet_ms or input is still queued. With quiet_ms
  // 300, it returns 300 ms after the last byte, or at ms, whichever comes first.
  while (elapsed_ms(start) < ms && (elapsed_ms(last_output_) < quiet_ms || pending_input() > 0)) {
    pump(10);
  }
}

void PtySession::resize(int width, int height) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  // Output still unread was drawn for the old size, so it is fed to the emulator before the
  // emulator changes size.
  read_output(); // what was printed for the old size is shown at the old size
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(vt_, height, width);
  width_ = width;
  height_ = height;
}

// width_ and height_ stay as they were, so row and screen_contains keep scanning the emulator's
// unchanged screen.
void PtySession::resize_terminal_only(int width, int height) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::stop_output(bool stopped) {
  tcflow(slave_, stopped ? TCOOFF : TCOON);
}

bool PtySession::wait_for_output(const std::string& bytes, std::size_t from, int ms) {
  const Clock::time_point start = Clock::now();
  while (output_.find(bytes, from) == std::string::npos) {
    if (elapsed_ms(start) >= ms) {
      return false;
    }
    pump(10);
  }
  return true;
}

bool PtySession::wait_exit(int ms) {
  const Clock::time_point start = Clock::now();
  while (!exited_) {
    // Non-blocking reap; usage_ receives the child's resource usage.
    const pid_t done = wait4(pid_, &status_, WNOHANG, &usage_);
    if (done == pid_) {
      exited_ = true;
      // Bytes written just before exit may still sit in the pty, so they are collected after
      // reaping.
      pump(50); // the last bytes the program wrote
      break;
    }
    if (elapsed_ms(start) >= ms) {
      return false;
    }
    pump(10);
  }
  return true;
}

void PtySession::kill_program() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    // A blocking wait follows the SIGKILL, so exited_ is set only once the child is reaped.
    wait4(pid_, &status_, 0, &usage_);
    exited_ = true;
  }
}

void PtySession::signal(int signo) {
  if (pid_ > 0 && !exited_) {
    kill(pid_, signo);
  }
}

bool PtySession::exited_normally() const {
  return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

bool PtySession::killed_by(int signo) const {
  return exited_ && WIFSIGNALED(status_) && WTERMSIG(status_) == signo;
}

std::string PtySession::status_text() const {
  if (!exited_) {
    return "still running";
  }
  if (WIFSIGNALED(status_)) {
    return "killed by signal " + std::to_string(WTERMSIG(status_));
  }
  return "exit status " + std::to_string(WEXITSTATUS(status_));
}

bool PtySession::settings_restored() const {
  termios after{};
  // This works after the child exits because the parent still holds the slave open.
  return tcgetattr(slave_, &after) == 0 && same_settings(before_, after);
}

bool PtySession::modes_left() const {
  const std::size_t left = output_.rfind(TerminalRenderer::leave_modes());
  const std::size_t entered = output_.rfind(TerminalRenderer::enter_modes());
  // True only when the leaving sequence appears and no entering sequence comes after it. For
  // example, entering at byte 10 and leaving at 500 gives true; entering again at 600 gives false.
  return left != std::string::npos && (entered == std::string::npos || entered < left);
}

std::string PtySession::row(int y) const {
  std::string text;
  for (int x = 0; x < width_; ++x) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
    // Only the cell's first code point counts: empty gives a space and non-ASCII gives '?', so a
    // row is exactly width_ bytes.
    const std::uint32_t c = cell.chars[0];
    text += c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}

bool PtySession::screen_contains(const std::string& text) const {
  for (int y = 0; y < height_; ++y) {
    // Each row is searched on its own, so text split across a row break is not found.
    if (row(y).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}
