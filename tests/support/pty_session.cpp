/*
 * Runs a program in a pseudo-terminal led by a forked shell, and feeds everything the program
 * prints to a libvterm screen that tests can read. The constructor builds the emulator, starts the
 * shell, and makes the terminal master and report pipe non-blocking. Every wait then goes through
 * wait_until, which calls step in slices of at most SLICE_MS. Each step writes queued keys, reads
 * output into output_ and the emulator, and parses report lines. A report line gives the program's
 * start, how it stopped or ended, or text the program wrote itself; an end sets ended_ and final_,
 * which the status queries read.
 */
#include "tests/support/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminal_renderer.h"
#include "tests/support/pty_shell.h"

namespace {

// How long a wait sleeps at most before it looks at its condition again, for
// conditions that no terminal output announces (a file's contents, the clock).
constexpr int SLICE_MS = 10;

void set_flags(int fd, int status_flags) {
  // The status flags are added to the current ones, and the descriptor is marked close-on-exec so
  // processes started later do not inherit it; passing 0 sets only close-on-exec.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | status_flags);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

std::string temporary_template(const std::string& prefix) {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The six X's are the part mkstemp and mkdtemp replace.
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + prefix +
         "XXXXXX";
}

} // namespace

std::string make_temporary_file(const std::string& prefix) {
  std::string path = temporary_template(prefix);
  // mkstemp writes the unique name into path's own buffer. The descriptor is closed at once: only
  // the name is wanted, and the empty file stays for the caller.
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    return "";
  }
  close(fd);
  return path;
}

std::string make_temporary_folder(const std::string& prefix) {
  std::string path = temporary_template(prefix);
  return mkdtemp(path.data()) != nullptr ? path : "";
}

PtySession::PtySession(const Options& options) : PtySession(run_chase, options) {}

PtySession::PtySession(const Program& program, const Options& options)
    : options_(options), width_(options.width), height_(options.height) {
  // vterm_new takes rows before columns.
  vt_ = vterm_new(height_, width_);
  vterm_set_utf8(vt_, 1);
  // The emulator's answers (the cursor position the program asks for at start) go
  // back as input, as a terminal's do.
  vterm_output_set_callback(vt_, &PtySession::answer, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  // Quiet time for wait_quiet is measured from construction until the first output arrives.
  last_output_ = Clock::now();

  const PtyShell shell = start_pty_shell(program, options_);
  shell_ = shell.pid;
  master_ = shell.master;
  report_fd_ = shell.report_fd;
  command_fd_ = shell.command_fd;
  // With no shell, the flags are left alone, and the destructor neither kills nor reaps one.
  if (shell_ < 0) {
    return;
  }
  set_flags(master_, O_NONBLOCK);
  set_flags(report_fd_, O_NONBLOCK);
  // The command pipe stays blocking; only close-on-exec is set on it.
  set_flags(command_fd_, 0);
}

PtySession::~PtySession() {
  // The program is ended first, so the shell can report its end before its own descriptors go.
  kill_program();
  if (master_ >= 0) {
    close(master_);
  }
  close(command_fd_); // a shell still waiting for a command gives up
  if (shell_ > 0) {
    if (!ended_) {
      // A shell not yet reported as ended is killed, so waitpid cannot block.
      kill(shell_, SIGKILL);
    }
    waitpid(shell_, nullptr, 0);
  }
  if (report_fd_ >= 0) {
    close(report_fd_);
  }
  vterm_free(vt_);
}

void PtySession::type(const std::string& bytes) {
  // write_input sends what the terminal takes now; step sends the rest later.
  input_ += bytes;
  write_input();
}

void PtySession::show(const std::string& bytes) {
  // This goes only to the emulator, not output_, so output() and modes_left see the program's
  // bytes alone.
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void PtySession::resize(int width, int height) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  read_output(); // what was printed for the old size is shown at the old size
  // The kernel learns the new size first; output read after this is drawn on the resized emulator.
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(vt_, height, width);
  width_ = width;
  height_ = height;
}

void PtySession::resize_terminal_only(int width, int height) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::stop_output(bool stopped) {
  // Flow control is the terminal's side: held only while it is set, so the test
  // keeps no copy of the terminal open that would hide its closing.
  const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
  if (terminal >= 0) {
    tcflow(terminal, stopped ? TCOOFF : TCOON);
    close(terminal);
  }
}

void PtySession::signal(int signo) {
  // Does nothing before the shell has reported the program's pid, or after the program has ended.
  if (program_ > 0 && !ended_) {
    kill(program_, signo);
  }
}

void PtySession::kill_program() {
  if (shell_ <= 0 || ended_) {
    return;
  }
  // Waits up to 5 s for the start report, giving up early if the report pipe closes.
  wait_until([&] { return program_ > 0 || report_fd_ < 0; }, 5000);
  if (program_ > 0) {
    // Under job control the program leads its own process group, so the negative pid kills the
    // whole group.
    kill(options_.job_control ? -program_ : program_, SIGKILL);
  }
  const bool stopped = !reports_.empty() && reports_.back().how == "stopped";
  if (stopped) {
    resume(); // the shell waits for a command before it looks at the program again
  }
  wait_exit(5000);
}

void PtySession::hang_up() {
  if (master_ >= 0) {
    close(master_);
    // -1 marks the master closed; reads, writes, polls and waits all check it.
    master_ = -1;
  }
}

void PtySession::resume() {
  // One byte on the command pipe; a failed write is ignored.
  [[maybe_unused]] const ssize_t n = write(command_fd_, "c", 1);
}

void PtySession::wipe_screen() {
  vterm_screen_reset(screen_, 1);
}

bool PtySession::wait_until(const std::function<bool()>& done, int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    // Each step waits at most SLICE_MS or the time left, whichever is less: for example, with 25
    // ms of the wait left after 20 ms, the last step waits 5 ms.
    step(static_cast<int>(std::min<long long>(left, SLICE_MS)));
  }
  return true;
}

void PtySession::pump(int ms) {
  // The condition never holds, so this always runs for the full ms.
  wait_until([] { return false; }, ms);
}

bool PtySession::wait_for_output(const std::string& bytes, std::size_t from, int ms) {
  // The search starts at from, so a match in earlier output is not counted.
  return wait_until([&] { return output_.find(bytes, from) != std::string::npos; }, ms);
}

bool PtySession::wait_for_text(const std::string& text, int ms) {
  return wait_until([&] { return screen_contains(text); }, ms);
}

bool PtySession::wait_for_line(const std::string& line, int ms) {
  return wait_until([&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); },
                    ms);
}

void PtySession::wait_quiet(int quiet_ms, int ms) {
  wait_until(
      [&] {
        // Keys that no process can read any more do not count.
        return (pending_input() == 0 || drained_ || master_ < 0) &&
               Clock::now() - last_output_ >= std::chrono::milliseconds(quiet_ms);
      },
      ms);
}

PtyReport PtySession::wait_for_report(int ms) {
  PtyReport report;
  // Reports are taken in order, each one once; reports_taken_ is the index of the next.
  wait_until([&] { return reports_taken_ < reports_.size(); }, ms);
  if (reports_taken_ < reports_.size()) {
    report = reports_[reports_taken_++];
  }
  // Once the program has ended, everything it wrote is in the terminal already: take
  // it all in, up to the end the last process's exit gives the terminal.
  if (report.how == "exited" || report.how == "signaled") {
    wait_until([&] { return master_ < 0 || drained_; }, 1000);
  }
  return report;
}

bool PtySession::wait_exit(int ms) {
  if (!wait_until([&] { return ended_; }, ms)) {
    return false;
  }
  // After the end, takes in the rest of the output for up to 1 s.
  wait_until([&] { return master_ < 0 || drained_; }, 1000);
  return true;
}

bool PtySession::terminal_raw() const {
  // The slave is opened anew only to read its settings; a clear ICANON means no line editing.
  const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
  termios settings{};
  const bool read = terminal >= 0 && tcgetattr(terminal, &settings) == 0;
  if (terminal >= 0) {
    close(terminal);
  }
  return read && (settings.c_lflag & ICANON) == 0;
}

bool PtySession::killed_by(int signo) const {
  return ended_ && final_.how == "signaled" && final_.value == signo;
}

bool PtySession::exited_normally() const {
  return ended_ && final_.how == "exited" && final_.value == 0;
}

std::string PtySession::status_text() const {
  if (!ended_) {
    return "still running";
  }
  if (final_.how == "signaled") {
    return "killed by signal " + std::to_string(final_.value);
  }
  return "exit status " + std::to_string(final_.value);
}

bool PtySession::modes_left() const {
  // A renderer for the same TERM supplies the exact enter and leave sequences the program would
  // send.
  const TerminalRenderer renderer(true, terminal_caps_for(options_.term.c_str(), false));
  const std::size_t left = output_.rfind(renderer.leave_modes());
  const std::size_t entered = output_.rfind(renderer.enter_modes());
  // A leave sequence with no enter after it passes: output ending enter, leave passes; output
  // ending leave, enter fails.
  return left != std::string::npos && (entered == std::string::npos || entered < left);
}

bool PtySession::screen_contains(const std::string& text) const {
  for (int y = 0; y < height_; ++y) {
    if (row(y).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string PtySession::row(int y) const {
  std::string text;
  for (int x = 0; x < width_; ++x) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
    const std::uint32_t c = cell.chars[0];
    // Only each cell's first code point counts. Empty cells read as blanks and non-ASCII as '?',
    // so a row's length is always width_.
    text += c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}

std::string PtySession::trimmed_row(int y) const {
  std::string text = row(y);
  // For an all-blank row, npos + 1 wraps to 0 and the row becomes empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::pair<int, int> PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

// One poll of the terminal and the report pipe, at most timeout_ms long: it returns
// as soon as output, a report or room for the keys arrives.
void PtySession::step(int timeout_ms) {
  // Keys go out before the poll, using room the terminal freed since the last step.
  write_input();
  // A drained master is polled as fd -1, which poll skips, so a master that keeps reporting EIO
  // does not wake every poll at once.
  const bool terminal = master_ >= 0 && !drained_;
  pollfd fds[2] = {
      {terminal ? master_ : -1, static_cast<short>(POLLIN | (pending_input() > 0 ? POLLOUT : 0)),
       0},
      {report_fd_, POLLIN, 0},
  };
  // A timeout or a failed poll leaves nothing to take in.
  if (poll(fds, 2, timeout_ms) <= 0) {
    return;
  }
  if (fds[0].revents != 0) {
    read_output();
    write_input();
  }
  if (fds[1].revents != 0) {
    read_reports();
  }
}

void PtySession::read_output() {
  char bytes[65536];
  // Reads until EAGAIN, so one wake takes in all the buffered output.
  while (master_ >= 0 && !drained_) {
    const ssize_t n = read(master_, bytes, sizeof bytes);
    if (n > 0) {
      output_.append(bytes, static_cast<std::size_t>(n));
      vterm_input_write(vt_, bytes, static_cast<std::size_t>(n));
      last_output_ = Clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EIO (or an end) once no process has the terminal open any more.
      drained_ = n == 0 || errno != EAGAIN;
      return;
    }
  }
}

void PtySession::write_input() {
  // Stops at a failed or zero write; the unsent tail waits for the next step.
  while (master_ >= 0 && written_ < input_.size()) {
    const ssize_t n = write(master_, input_.data() + written_, input_.size() - written_);
    if (n <= 0) {
      return;
    }
    written_ += static_cast<std::size_t>(n);
  }
  // Clearing after a full write keeps input_ from growing over a long session.
  if (written_ == input_.size()) {
    input_.clear();
    written_ = 0;
  }
}

void PtySession::read_reports() {
  char bytes[512];
  // Reads until it would block; an end of file or any other error closes the read end.
  while (report_fd_ >= 0) {
    const ssize_t n = read(report_fd_, bytes, sizeof bytes);
    if (n > 0) {
      pending_.append(bytes, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      break;
    } else {
      close(report_fd_); // every writer has gone
      report_fd_ = -1;
    }
  }
  // A partial line stays in pending_ until the rest arrives.
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    const std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    take_report_line(line);
  }
}

void PtySession::take_report_line(const std::string& line) {
  int started = 0;
  // A start line gives the program's pid.
  if (std::sscanf(line.c_str(), "started %d", &started) == 1) {
    program_ = started;
    return;
  }
  char how[16] = {};
  PtyReport report;
  int same = 0;
  // %15s leaves room for how's terminator. Only a line with all six fields and one of the three
  // words counts as a report; any other line is the program's own.
  if (std::sscanf(line.c_str(), "%15s %d %d %ld %ld %ld", how, &report.value, &same, &report.cpu_ms,
                  &report.peak_kib, &report.inherited_kib) == 6 &&
      (std::strcmp(how, "exited") == 0 || std::strcmp(how, "signaled") == 0 ||
       std::strcmp(how, "stopped") == 0)) {
    report.how = how;
    report.same_modes = same != 0;
    reports_.push_back(report);
    // A stop leaves ended_ unset, since the program can still resume.
    if (report.how != "stopped") {
      final_ = report;
      ended_ = true;
    }
    return;
  }
  lines_.push_back(line);
}

void PtySession::answer(const char* bytes, std::size_t count, void* self) {
  auto* session = static_cast<PtySession*>(self);
  // Terminal answers go out as typed input when answer_queries is set; otherwise they collect in
  // withheld_ for the test.
  if (session->options_.answer_queries) {
    session->type(std::string(bytes, count));
  } else {
    session->withheld_.append(bytes, count);
  }
}
