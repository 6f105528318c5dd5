#include "platform/posix/terminal_control.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/control_handlers.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_signals.h"

namespace {

ControlHandlers& handlers() {
  static auto* chain = new ControlHandlers; // lives until the process ends
  return *chain;
}

// How long giving the terminal back waits for an update being written: an update
// stuck on a terminal that stopped reading must not keep the process alive.
constexpr auto WRITER_WAIT = std::chrono::milliseconds(250);

// The terminal given back and the process ended by the signal, unless whoever started
// the process had it ignored.
void end_process(int signo) {
  if (signals_ignored_at_start(signo)) {
    return;
  }
  {
    std::unique_lock guard(terminal_lock(), std::defer_lock);
    [[maybe_unused]] const bool locked = guard.try_lock_for(WRITER_WAIT);
    terminal_release();
  }
  signals_end_process(signo);
}

void handle(std::uint32_t control_type) {
  const bool handled = control_handlers_call(handlers(), control_type);
  switch (control_type) {
  case CONTROL_CLOSE:
    end_process(SIGHUP);
    break;
  case CONTROL_SHUTDOWN:
    end_process(SIGTERM);
    break;
  case CONTROL_C:
    if (!handled) {
      end_process(SIGINT);
    }
    break;
  case CONTROL_BREAK:
    if (!handled) {
      end_process(SIGQUIT);
    }
    break;
  default:
    break;
  }
}

void control_loop() {
  for (;;) {
    unsigned char control_type = 0;
    const ssize_t n = read(signals_control_fd(), &control_type, 1);
    if (n == 1) {
      handle(control_type);
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

} // namespace

void control_start() {
  // Signals go to the program's thread; this one only waits for events.
  sigset_t all;
  sigfillset(&all);
  sigset_t previous;
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread(control_loop).detach();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool control_set_handler(ConsoleCtrlHandler handler, bool add) {
  return control_handlers_set(handlers(), handler, add);
}
