// The chase program left alone in a pseudo-terminal: it sleeps until something
// happens (a key, a resize, the end of a held escape), and wakes for it at once.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <unistd.h>

#include "tests/support/pty_session.h"

namespace {

#ifdef CHASE_BINARY

constexpr const char* PROMPT = "Difficulty (1-10): ";
constexpr int IDLE_MS = 2000;
// A sleeping program is woken by nothing; one wake-up a second leaves room for the
// scheduler's own doings (a migration between processors, a page fault read in).
constexpr long SWITCHES_PER_SECOND_MAX = 1;

// Voluntary context switches of every thread of the process (each one a wait that
// ended); -1 when /proc does not tell.
long voluntary_switches(pid_t pid) {
  long total = -1;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(status, line)) {
      if (line.rfind(key, 0) == 0) {
        total = (total < 0 ? 0 : total) + std::stol(line.substr(key.size()));
      }
    }
  }
  return total;
}

bool proc_available() {
  return voluntary_switches(getpid()) >= 0;
}

// Leaves the program alone for ms: the times it woke meanwhile, checked against the
// bound, and that it wrote nothing.
void expect_asleep(PtySession& pty, int ms, const char* where) {
  SCOPED_TRACE(where);
  pty.wait_quiet(200, 5000); // the update of the last thing that happened
  const std::size_t written = pty.output_size();
  const long before = voluntary_switches(pty.program_pid());
  pty.pump(ms);
  const long woken = voluntary_switches(pty.program_pid()) - before;
  EXPECT_GE(before, 0);
  EXPECT_LE(woken, SWITCHES_PER_SECOND_MAX * ((ms + 999) / 1000)) << "wake-ups in " << ms << " ms";
  EXPECT_EQ(pty.output_size(), written) << "output while idle";
}

// The column (0-based) of the player on its row, npos when it is not there.
std::size_t player_column(const PtySession& pty) {
  return pty.row(20).find('K');
}

TEST(ChaseIdle, SleepsAtThePromptAndInPlayAndAnswersAKeyAtOnce) {
  if (!proc_available()) {
    GTEST_SKIP() << "no /proc/PID/task/*/status to count the program's wake-ups";
  }
  PtySession pty({});
  ASSERT_TRUE(pty.wait_for_text(PROMPT));
  ASSERT_GT(pty.program_pid(), 0);
  expect_asleep(pty, IDLE_MS, "at the difficulty prompt");

  // Difficulty 1 (two gaps a row, the dog far away) all but rules out an ending in
  // the first turns.
  pty.type("1\r");
  ASSERT_TRUE(pty.wait_until([&] { return player_column(pty) == 19; }));
  expect_asleep(pty, IDLE_MS, "in play, waiting for a key");

  pty.type("h");
  EXPECT_TRUE(pty.wait_until([&] { return player_column(pty) == 20; }));
  pty.type("q");
  EXPECT_TRUE(pty.wait_exit(5000));
  EXPECT_TRUE(pty.exited_normally()) << pty.status_text();
}

// A lone Escape may be the start of a key's sequence, so it is held until a moment of
// silence has passed; the idle program must still wake for that moment's end. At the
// prompt the Escape then empties the line.
TEST(ChaseIdle, ALoneEscapeResolvesAtItsTimeoutWhileIdle) {
  PtySession pty({});
  ASSERT_TRUE(pty.wait_for_text(PROMPT));
  pty.type("12");
  ASSERT_TRUE(pty.wait_for_text(std::string(PROMPT) + "12"));
  pty.type("\x1b");
  EXPECT_TRUE(pty.wait_until([&] { return pty.trimmed_row(0) + " " == PROMPT; }, 2000))
      << pty.row(0);
  if (proc_available()) {
    expect_asleep(pty, 500, "after the Escape");
  }
  pty.type("1\r");
  EXPECT_TRUE(pty.wait_until([&] { return player_column(pty) == 19; }));
}

// The line shown on a window too small for the board waits without a timer; each
// resize wakes it and is drawn at once.
TEST(ChaseIdle, AResizeDuringAnIdleWaitIsDrawnAtOnce) {
  PtySession pty({40, 15});
  ASSERT_TRUE(pty.wait_for_text(PROMPT));
  pty.type("1\r");
  ASSERT_TRUE(pty.wait_for_text("Need 31x22, have 40x15"));
  if (proc_available()) {
    expect_asleep(pty, 1000, "on the window too small for the board");
  }
  pty.resize(60, 20);
  EXPECT_TRUE(pty.wait_for_text("Need 31x22, have 60x20", 2000));
  pty.resize(80, 25);
  EXPECT_TRUE(pty.wait_until([&] { return player_column(pty) == 19; }, 2000));
  pty.type("q");
  EXPECT_TRUE(pty.wait_exit(5000));
  EXPECT_TRUE(pty.exited_normally()) << pty.status_text();
}

#endif

} // namespace
