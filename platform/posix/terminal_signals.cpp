#include "platform/posix/terminal_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console_platform.h"
#include "platform/posix/terminal_io.h"

namespace {

int wake_pipe[2] = {-1, -1};
int control_pipe[2] = {-1, -1};
std::atomic<bool> resize_pending{false};
std::atomic<bool> repaint_pending{false};
// Set while SIGTSTP's handler has the process stopped: it takes the terminal back
// itself once the process continues.
volatile sig_atomic_t suspending = 0;

// Every signal whose default action ends the process, besides SIGHUP and SIGTERM
// (control events): the terminal is given back before the process ends by it.
constexpr int ending_signals[] = {
    SIGINT,    SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
    SIGPROF,   SIGSYS,  SIGTRAP, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The signals whoever started the process had ignored (nohup, a shell's background
// job): they stay ignored.
sigset_t ignored_at_start;

// The write end never blocks, so a signal handler cannot hang on a full pipe.
void make_pipe(int ends[2], bool blocking_read) {
  if (pipe(ends) != 0) {
    ends[0] = ends[1] = -1;
    return;
  }
  for (int i = 0; i < 2; ++i) {
    fcntl(ends[i], F_SETFD, FD_CLOEXEC);
    if (i == 1 || !blocking_read) {
      fcntl(ends[i], F_SETFL, fcntl(ends[i], F_GETFL) | O_NONBLOCK);
    }
  }
}

void write_byte(int fd, unsigned char byte) {
  if (fd >= 0) {
    const int saved_errno = errno;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    errno = saved_errno;
  }
}

bool ignored(int signo) {
  struct sigaction current {};
  return sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void set_handler(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
}

// Only when the process is in the terminal's foreground: a background process that
// set terminal modes would be stopped for it.
bool in_foreground() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  const pid_t out_group = tcgetpgrp(STDOUT_FILENO);
  const pid_t own = getpgrp();
  return group == own || out_group == own;
}

void on_resize(int) {
  resize_pending = true;
  write_byte(wake_pipe[1], 1);
}

void take_back_terminal() {
  if (in_foreground()) {
    terminal_enter();
  }
  // The size may have changed while the process was stopped.
  resize_pending = true;
  repaint_pending = true;
  write_byte(wake_pipe[1], 1);
}

void on_continue(int) {
  if (!suspending) {
    take_back_terminal();
  }
}

void on_stop(int) {
  suspending = 1;
  terminal_leave();
  set_handler(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued (or never stopped, in an orphaned process group).
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  set_handler(SIGTSTP, on_stop, SA_RESTART);
  suspending = 0;
  take_back_terminal();
}

// SA_RESETHAND and SA_NODEFER: once the terminal is restored, raising the signal
// again meets its default action at once.
void on_fatal(int signo) {
  terminal_release();
  raise(signo);
}

// sa_flags is an int, and SA_RESETHAND may be its sign bit (it is on Linux).
const int FATAL_FLAGS = static_cast<int>(SA_RESETHAND | SA_NODEFER);

void on_close(int signo) {
  write_byte(control_pipe[1], signo == SIGHUP ? CONTROL_CLOSE : CONTROL_SHUTDOWN);
  write_byte(wake_pipe[1], 1);
}

} // namespace

void signals_install() {
  make_pipe(wake_pipe, false);
  make_pipe(control_pipe, true);
  sigemptyset(&ignored_at_start);
  const auto install = [](int signo, void (*handler)(int), int flags) {
    if (ignored(signo)) {
      sigaddset(&ignored_at_start, signo);
    } else {
      set_handler(signo, handler, flags);
    }
  };
  set_handler(SIGWINCH, on_resize, SA_RESTART);
  set_handler(SIGCONT, on_continue, SA_RESTART);
  install(SIGTSTP, on_stop, SA_RESTART);
  install(SIGHUP, on_close, SA_RESTART);
  install(SIGTERM, on_close, SA_RESTART);
  for (const int signo : ending_signals) {
    install(signo, on_fatal, FATAL_FLAGS);
  }
}

bool signals_ignored_at_start(int signo) {
  return sigismember(&ignored_at_start, signo) == 1;
}

int signals_wake_fd() {
  return wake_pipe[0];
}

void signals_wake() {
  write_byte(wake_pipe[1], 1);
}

bool signals_drain_wake() {
  bool any = false;
  unsigned char bytes[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    any = true;
  }
  return any;
}

// Every pump asks, and nearly always nothing is pending: a plain load answers that
// without the locked exchange.
bool signals_take_resize() {
  return resize_pending.load(std::memory_order_relaxed) && resize_pending.exchange(false);
}

bool signals_take_repaint() {
  return repaint_pending.load(std::memory_order_relaxed) && repaint_pending.exchange(false);
}

int signals_control_fd() {
  return control_pipe[0];
}

void signals_post_control(std::uint32_t control_type) {
  write_byte(control_pipe[1], static_cast<unsigned char>(control_type));
}

void signals_suspend() {
  raise(SIGTSTP);
}

void signals_end_process(int signo) {
  set_handler(signo, SIG_DFL, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  _exit(128 + signo); // the default action of every signal used here ends the process
}
