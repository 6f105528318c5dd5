// The child side of a PtySession: the small shell that leads the terminal's session,
// starts the program and reports on a pipe, one line each, "started <pid>", then
// "stopped <signal> <same> -1 -1 -1" for each stop and "exited <code> <same> <cpu ms>
// <peak KiB> <inherited KiB>" or "signaled <signal> ..." likewise at the end, where
// <same> is 1 when the terminal's settings and file status flags are as before.
#pragma once

#include <sys/types.h>

#include "tests/support/pty_session.h"

struct PtyShell {
  pid_t pid = -1;      // the shell, -1 when it could not be started
  int master = -1;     // the terminal's master side
  int report_fd = -1;  // read end of the report pipe
  int command_fd = -1; // write end of the command pipe: a byte lets a stopped program go on
};

// Starts the shell in a new pseudo-terminal of the options' size, set up as a shell
// leaves a terminal, and the program under it.
PtyShell start_pty_shell(const PtySession::Program& program, const PtySession::Options& options);

// The chase program: CHASE_PROGRAM from the environment, else the one built here.
[[noreturn]] void run_chase(int report_fd);
