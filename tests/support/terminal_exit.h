// The ways a program on the terminal backend ends, and the terminal it must leave
// behind each time: settings and file status flags as before (checked by the
// session's shell), and the modes it changed set back.
#pragma once

#include <csignal>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/pty_session.h"

struct ExitPath {
  const char* name;
  const char* keys; // typed, or empty to send the signal
  int signal;
  const char* how; // as the shell reports it
  int value;
};

// "q" quits both the chase game and the tests' own programs on the backend.
inline constexpr ExitPath EXIT_PATHS[] = {
    {"quit", "q", 0, "exited", 0},
    {"Ctrl+C with processed input", "\x03", 0, "signaled", SIGINT},
    {"Ctrl+Break (the quit key)", "\x1c", 0, "signaled", SIGQUIT},
    {"SIGINT", "", SIGINT, "signaled", SIGINT},
    {"SIGTERM", "", SIGTERM, "signaled", SIGTERM},
    {"SIGHUP", "", SIGHUP, "signaled", SIGHUP},
    {"a crash", "", SIGSEGV, "signaled", SIGSEGV},
};

// The last setting of a DEC private mode in the bytes ('h' set, 'l' reset), or 0 when
// the bytes never set it.
inline char last_mode_setting(const std::string& bytes, const std::string& mode) {
  const std::size_t set = bytes.rfind("\x1b[?" + mode + "h");
  const std::size_t reset = bytes.rfind("\x1b[?" + mode + "l");
  if (set == std::string::npos && reset == std::string::npos) {
    return 0;
  }
  if (reset == std::string::npos) {
    return 'h';
  }
  if (set == std::string::npos) {
    return 'l';
  }
  return set > reset ? 'h' : 'l';
}

inline void expect_terminal_restored(const PtySession& pty, const PtyReport& report) {
  EXPECT_TRUE(report.same_modes) << "termios or file status flags differ";
  EXPECT_NE(last_mode_setting(pty.output(), "25"), 'l') << "cursor left hidden";
  EXPECT_NE(last_mode_setting(pty.output(), "7"), 'l') << "auto-wrap left off";
  EXPECT_NE(last_mode_setting(pty.output(), "9001"), 'h') << "win32-input-mode left on";
}

// Takes the way out with the program running, and checks how it ended and what it
// left.
inline void expect_way_out(PtySession& pty, const ExitPath& path) {
  if (*path.keys == '\0') {
    kill(pty.program_pid(), path.signal);
  } else {
    pty.type(path.keys);
  }
  const PtyReport report = pty.wait_for_report();
  EXPECT_EQ(report.how, path.how);
  EXPECT_EQ(report.value, path.value);
  expect_terminal_restored(pty, report);
}
