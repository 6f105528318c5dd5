#include "tests/support/pty_shell.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// forkpty's header differs by system.
#if defined(__APPLE__) || defined(__NetBSD__) || defined(__OpenBSD__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif

namespace {

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void say(int fd, const char* line) {
  [[maybe_unused]] const ssize_t n = write(fd, line, std::strlen(line));
}

// ru_maxrss counts kilobytes, except on macOS, where it counts bytes.
long peak_kib(const rusage& usage) {
#ifdef __APPLE__
  return static_cast<long>(usage.ru_maxrss / 1024);
#else
  return static_cast<long>(usage.ru_maxrss);
#endif
}

long cpu_ms(const rusage& usage) {
  return static_cast<long>((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L);
}

// A terminal as a shell leaves it: canonical mode, echo, signals, output processing.
termios shell_settings() {
  termios settings{};
  cfmakeraw(&settings);
  settings.c_iflag = ICRNL | IXON;
#ifdef IUTF8
  settings.c_iflag |= IUTF8;
#endif
  settings.c_oflag = OPOST | ONLCR;
  settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  settings.c_cflag = CS8 | CREAD;
  cfsetispeed(&settings, B38400);
  cfsetospeed(&settings, B38400);
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VQUIT] = 0x1C;
  settings.c_cc[VERASE] = 0x7F;
  settings.c_cc[VKILL] = 0x15;
  settings.c_cc[VEOF] = 4;
  settings.c_cc[VSUSP] = 0x1A;
  settings.c_cc[VMIN] = 1;
  return settings;
}

void redirect(const std::string& path, int flags, int fd) {
  if (path.empty()) {
    return;
  }
  const int file = open(path.c_str(), flags, 0600);
  dup2(file, fd);
  close(file);
}

// The program's process, before the program runs: the signals the shell ignores back
// to their defaults, its standard streams, its environment.
void prepare_program(const PtySession::Options& options) {
  if (options.job_control) {
    // Into the foreground before the program can touch the terminal (as a shell
    // does, on both sides of the fork): a background process that sets terminal
    // modes is stopped. SIGTTOU is still ignored here.
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
  }
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (const int signo : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTOU}) {
    std::signal(signo, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  redirect(options.stdin_path, O_RDONLY, STDIN_FILENO);
  redirect(options.stdout_path, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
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
  for (const int signo : options.ignored_signals) {
    std::signal(signo, SIG_IGN);
  }
  setenv("LC_ALL", "C.UTF-8", 1);
  if (options.term.empty()) {
    unsetenv("TERM");
  } else {
    setenv("TERM", options.term.c_str(), 1);
  }
  // A sanitized build holds up to 256 MiB of freed memory to catch late uses; a
  // smaller hold keeps its peak close to what the program itself needs.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS",
         (std::string(sanitizer != nullptr ? sanitizer : "") + ":quarantine_size_mb=16").c_str(),
         1);
}

// The shell: runs in the child of forkpty, the session leader of the terminal. The
// terminal's signals reach its group when the program shares it, so it ignores them.
[[noreturn]] void run_shell(const PtySession::Program& program, const PtySession::Options& options,
                            int report_fd, int command_fd) {
  for (const int signo : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTOU}) {
    std::signal(signo, SIG_IGN);
  }
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  const int flags_before = fcntl(STDIN_FILENO, F_GETFL);
  // The program's process starts with a copy of the shell's pages, which the kernel
  // counts in its peak until it starts the program.
  rusage own{};
  getrusage(RUSAGE_SELF, &own);
  const pid_t pid = fork();
  if (pid == 0) {
    close(command_fd);
    prepare_program(options);
    program(report_fd);
    std::exit(0);
  }
  if (options.job_control) {
    setpgid(pid, pid);
    tcsetpgrp(STDIN_FILENO, pid);
  }
  char line[128];
  std::snprintf(line, sizeof line, "started %d\n", static_cast<int>(pid));
  say(report_fd, line);
  for (;;) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, WUNTRACED, &usage) != pid) {
      _exit(1);
    }
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    const bool same = same_settings(before, after) && fcntl(STDIN_FILENO, F_GETFL) == flags_before;
    if (WIFSTOPPED(status)) {
      std::snprintf(line, sizeof line, "stopped %d %d -1 -1 -1\n", WSTOPSIG(status), same ? 1 : 0);
      say(report_fd, line);
      char command = 0;
      if (read(command_fd, &command, 1) != 1) {
        _exit(1);
      }
      tcsetpgrp(STDIN_FILENO, pid);
      kill(-pid, SIGCONT);
      continue;
    }
    std::snprintf(line, sizeof line, "%s %d %d %ld %ld %ld\n",
                  WIFEXITED(status) ? "exited" : "signaled",
                  WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), same ? 1 : 0,
                  cpu_ms(usage), peak_kib(usage), peak_kib(own));
    say(report_fd, line);
    _exit(0);
  }
}

} // namespace

[[noreturn]] void run_chase(int report_fd) {
  close(report_fd);
  const char* program = std::getenv("CHASE_PROGRAM");
  if (program == nullptr || *program == '\0') {
    program = CHASE_BINARY;
  }
  execl(program, program, static_cast<char*>(nullptr));
  _exit(127);
}

PtyShell start_pty_shell(const PtySession::Program& program, const PtySession::Options& options) {
  PtyShell shell;
  int report[2];
  int command[2];
  if (pipe(report) != 0) {
    return shell;
  }
  if (pipe(command) != 0) {
    close(report[0]);
    close(report[1]);
    return shell;
  }
  termios settings = shell_settings();
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.width);
  size.ws_row = static_cast<unsigned short>(options.height);
  shell.pid = forkpty(&shell.master, nullptr, &settings, &size);
  if (shell.pid == 0) {
    close(report[0]);
    close(command[1]);
    run_shell(program, options, report[1], command[0]);
  }
  close(report[1]);
  close(command[0]);
  shell.report_fd = report[0];
  shell.command_fd = command[1];
  if (shell.pid < 0) {
    shell.master = -1;
  }
  return shell;
}
