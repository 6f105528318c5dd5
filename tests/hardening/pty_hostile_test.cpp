// The real program in a pseudo-terminal against what its surroundings may do to it:
// every signal whose default action ends a process, signals ignored by whoever
// started it, a hang-up under nohup, a terminal that stopped reading, closed standard
// descriptors, keys typed while it beeps, terminal sizes no console could hold.
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/pty_session.h"

namespace {

constexpr const char* PROMPT = "Difficulty (1-10):";
constexpr long MEMORY_BOUND_KIB = 64 * 1024;

void start_game(PtySession& session) {
  ASSERT_TRUE(session.wait_for_text(PROMPT, 10000)) << "no difficulty prompt";
  session.type("5\r");
  ASSERT_TRUE(session.wait_for_text("K", 10000)) << "no board";
}

// Ends the game wherever it stands: q quits the turn loop, and after an ending (the
// random field may bring one at once) q and Enter give the closing line. True once
// the program has ended.
bool quit_game(PtySession& session) {
  for (int i = 0; i < 50; ++i) {
    session.type("q\r");
    if (session.wait_exit(100)) {
      return true;
    }
  }
  return false;
}

// The program ended by the signal, and the terminal has its settings and modes back.
TEST(PtyHostile, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
  const int signals[] = {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                         SIGINT,  SIGQUIT, SIGTERM, SIGHUP};
  for (const int signo : signals) {
    SCOPED_TRACE(strsignal(signo));
    PtySession session({});
    start_game(session);
    session.signal(signo);
    ASSERT_TRUE(session.wait_exit(2000)) << "still running";
    EXPECT_TRUE(session.killed_by(signo)) << session.status_text();
    EXPECT_TRUE(session.settings_restored());
    EXPECT_TRUE(session.modes_left());
  }
}

// `chase | head -c 10`: the first prompt meets a pipe nobody reads.
TEST(PtyHostile, BrokenOutputPipeGivesTheTerminalBack) {
  PtySession::Options options;
  options.stdout_to_closed_pipe = true;
  PtySession session(options);
  ASSERT_TRUE(session.wait_exit(5000)) << "still running";
  EXPECT_TRUE(session.killed_by(SIGPIPE)) << session.status_text();
  EXPECT_TRUE(session.settings_restored());
}

// Started under nohup, or in the background of a shell that ignores SIGINT: the
// signals (and the interrupt key, which would have raised SIGINT) do nothing.
TEST(PtyHostile, SignalsIgnoredAtStartStayIgnored) {
  PtySession::Options options;
  options.ignored_signals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1};
  PtySession session(options);
  start_game(session);
  for (const int signo : options.ignored_signals) {
    session.signal(signo);
  }
  session.type("\x03\x1c");
  EXPECT_FALSE(session.wait_exit(300)) << session.status_text();
  ASSERT_TRUE(quit_game(session)) << "the quit key did not end the game";
  EXPECT_TRUE(session.exited_normally()) << session.status_text();
  EXPECT_TRUE(session.settings_restored());
}

// Started under nohup, the terminal hangs up: no key can come any more and nothing
// ends the process by the hang-up, so the game ends as when redirected input runs
// out, wherever it was waiting for a key.
TEST(PtyHostile, HangUpWithTheHangUpSignalIgnoredEndsTheGame) {
  const struct {
    const char* name;
    bool on_board; // else at the difficulty prompt
  } cases[] = {{"at the difficulty prompt", false}, {"in the turn loop", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession::Options options;
    options.ignored_signals = {SIGHUP};
    PtySession session(options);
    if (c.on_board) {
      start_game(session);
    } else {
      ASSERT_TRUE(session.wait_for_text(PROMPT, 10000)) << "no difficulty prompt";
    }
    session.hang_up();
    const PtyReport report = session.wait_for_report(2000);
    EXPECT_EQ(report.how, "exited") << "still running, or " << report.how;
    EXPECT_EQ(report.value, 0);
    EXPECT_LT(report.cpu_ms, 500);
  }
}

// The terminal stops taking output while the program writes a turn: the program is
// stuck in a write, and still a termination signal ends it within a second.
TEST(PtyHostile, TerminationWhileTheTerminalStoppedReading) {
  for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signo));
    PtySession session({});
    start_game(session);
    session.stop_output(true);
    for (int i = 0; i < 8; ++i) {
      session.type("hg");
    }
    session.pump(200); // the program reads the keys and blocks writing the turns
    session.signal(signo);
    const bool ended = session.wait_exit(1000);
    session.stop_output(false);
    EXPECT_TRUE(ended) << "not ended a second after the signal";
    session.wait_exit(5000);
    EXPECT_TRUE(session.killed_by(signo)) << session.status_text();
    EXPECT_TRUE(session.settings_restored());
  }
}

// `chase <&-`, `chase >&-` and both: the program's own descriptors never take the
// place of a closed stream. Closed input has ended (the game ends as when redirected
// input runs out); closed output is not a terminal.
TEST(PtyHostile, ClosedStandardStreams) {
  const struct {
    const char* name;
    bool close_stdin;
    bool close_stdout;
  } cases[] = {
      {"input closed", true, false},
      {"both closed", true, true},
      {"output closed", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession::Options options;
    options.close_stdin = c.close_stdin;
    options.close_stdout = c.close_stdout;
    PtySession session(options);
    if (!c.close_stdin) {
      // Played blind: once the program has the terminal in raw mode, the keys still
      // reach the game, which quits at a q typed once the board is up.
      ASSERT_TRUE(session.wait_until([&] { return session.terminal_raw(); }))
          << "the terminal never went raw";
      session.type("5\r");
      quit_game(session);
    }
    ASSERT_TRUE(session.wait_exit(5000)) << "still running";
    EXPECT_TRUE(session.exited_normally()) << session.status_text();
    EXPECT_TRUE(session.settings_restored());
  }
}

// Delete at the end of the line beeps for a quarter of a second; Escape typed during
// the beep clears the line and a 7 typed 100 ms later is a key of its own, not Alt+7.
TEST(PtyHostile, KeysTypedDuringABeepKeepTheirTiming) {
  PtySession session({});
  ASSERT_TRUE(session.wait_for_text(PROMPT, 10000));
  session.type("12");
  ASSERT_TRUE(session.wait_for_text(": 12", 5000)) << session.row(0) << session.row(1);
  const std::size_t before = session.output_size();
  session.type("\x1b[3~");
  ASSERT_TRUE(session.wait_for_output("\a", before, 5000)) << "no beep";
  session.type("\x1b");
  session.pump(100);
  session.type("7");
  EXPECT_TRUE(session.wait_for_text(": 7 ", 5000)) << session.row(0);
  EXPECT_FALSE(session.screen_contains("12"));
  session.type("\r");
  EXPECT_TRUE(quit_game(session));
  EXPECT_TRUE(session.exited_normally()) << session.status_text();
}

// A terminal that reports 10000 by 10000 or 65535 by 65535 cells costs the program
// no more memory or time than its largest console; shown on a wide terminal, the
// picture stops where the console ends.
TEST(PtyHostile, HugeTerminalSizesCostBoundedMemory) {
  PtySession session({});
  start_game(session);
  // Each huge size after an ordinary one, so that the console's size changes.
  for (const int side : {10000, 80, 65535, 80}) {
    SCOPED_TRACE(side);
    const std::size_t before = session.output_size();
    session.resize_terminal_only(side, side == 80 ? 25 : side);
    // The program draws its picture again for the new size.
    for (int i = 0; i < 500 && session.output_size() == before; ++i) {
      session.pump(10);
    }
    EXPECT_GT(session.output_size(), before) << session.status_text();
  }
  session.resize(1100, 30);
  session.wait_quiet(200, 5000);
  EXPECT_TRUE(session.screen_contains("K") || session.screen_contains("dog"))
      << "the game is not on the terminal";
  EXPECT_EQ(session.row(0).substr(1024), std::string(1100 - 1024, ' '));
  ASSERT_TRUE(quit_game(session));
  EXPECT_TRUE(session.exited_normally()) << session.status_text();
  EXPECT_LT(session.peak_rss_kib(), MEMORY_BOUND_KIB);
  std::printf("[ scenario ] huge sizes: peak memory %ld KiB\n", session.peak_rss_kib());
}

} // namespace
