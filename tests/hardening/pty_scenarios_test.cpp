// The real program in a pseudo-terminal, treated roughly: resized a hundred times
// while playing, started on terminals of 1 by 1, 20 by 5 and 300 by 100, a 1 MiB
// line pasted at the difficulty prompt, 100 MiB of redirected input without a line
// end, random bytes and broken UTF-8 typed in a thousand bursts, keys typed faster
// than the game draws, interrupted and killed. Each time the program ends with
// status 0 within its time (or by the signal), its peak memory stays bounded, and the
// terminal gets back the settings and modes it had.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminal_renderer.h"
#include "tests/support/pty_session.h"

namespace {

constexpr const char* PROMPT = "Difficulty (1-10):";
// The program's peak resident memory, sanitizers included, must stay below this.
constexpr long MEMORY_BOUND_KIB = 64 * 1024;

// Ends a session still in play: q quits the turn loop; after an ending, q and Enter
// give the closing line.
void quit(PtySession& session) {
  session.type("q\r");
}

void expect_clean_end(PtySession& session, const char* scenario, int ms = 20000) {
  EXPECT_TRUE(session.wait_exit(ms)) << scenario << ": the program did not end";
  EXPECT_TRUE(session.exited_normally()) << scenario << ": " << session.status_text();
  EXPECT_TRUE(session.settings_restored()) << scenario << ": terminal settings not restored";
  EXPECT_TRUE(session.modes_left()) << scenario << ": terminal modes not left";
  EXPECT_LT(session.peak_rss_kib(), MEMORY_BOUND_KIB)
      << scenario
      << (session.peak_rss_kib() <= session.inherited_rss_kib()
              ? ": the figure is the test process's own size, which the program's process "
                "shared before it started the program"
              : "");
  std::printf("[ scenario ] %s: %s, peak memory %ld KiB (%ld KiB before the program)\n", scenario,
              session.status_text().c_str(), session.peak_rss_kib(), session.inherited_rss_kib());
}

// How long the program prints nothing once it has finished an update and waits for a
// key, where nothing on the screen tells (a terminal too small to show it).
constexpr int QUIET_MS = 150;

// Until the program has answered what was typed since the output had this size: it
// printed something, then nothing for QUIET_MS. On a terminal too small to show a
// change it prints nothing; keys typed meanwhile wait in the terminal.
void wait_answered(PtySession& session, std::size_t since) {
  session.wait_until([&] { return session.output().size() > since; }, 300);
  session.wait_quiet(QUIET_MS, 10000);
}

// Starts a game at the difficulty (5 unless given) and waits for the board.
void start_game(PtySession& session, const std::string& difficulty = "5") {
  ASSERT_TRUE(session.wait_for_text(PROMPT, 10000)) << "no difficulty prompt";
  session.type(difficulty + "\r");
  ASSERT_TRUE(session.wait_for_text("K", 10000)) << "no board";
}

TEST(PtyScenarios, AHundredResizesWhilePlaying) {
  PtySession session({});
  start_game(session);
  std::mt19937 random(1);
  for (int i = 0; i < 100; ++i) {
    session.resize(1 + static_cast<int>(random() % 300), 1 + static_cast<int>(random() % 100));
    if (i == 40 || i == 60) {
      // One row high, then one column wide: no screen at all, for a turn.
      session.resize(i == 40 ? 80 : 1, i == 40 ? 1 : 25);
      session.type("x");
      session.pump(100);
    }
    if (i % 3 == 0) {
      session.type(std::string(1, "hgx"[random() % 3]));
    }
    session.pump(5);
  }
  session.resize(80, 25);
  session.pump(200);
  // The program still draws on the terminal at its first size: the next turn puts
  // the markers back, or, when the game ended by its rules meanwhile, the closing
  // prompt echoes the key.
  session.type("x");
  EXPECT_TRUE(session.wait_until([&] {
    return session.screen_contains("K") || session.screen_contains("x");
  })) << "nothing of the game on the terminal after the resizes";
  quit(session);
  expect_clean_end(session, "100 resizes while playing");
}

TEST(PtyScenarios, TinyAndHugeTerminals) {
  struct Size {
    int width;
    int height;
  };
  for (const Size size : {Size{1, 1}, Size{20, 5}, Size{300, 100}}) {
    const std::string name = std::to_string(size.width) + " by " + std::to_string(size.height);
    SCOPED_TRACE(name);
    PtySession session({size.width, size.height, ""});
    // A terminal this small cannot show the whole prompt.
    wait_answered(session, 0);
    const std::size_t before_board = session.output().size();
    session.type("5\r");
    wait_answered(session, before_board);
    session.type("hgxh");
    quit(session);
    expect_clean_end(session, name.c_str());
  }
}

TEST(PtyScenarios, AMebibyteLinePastedAtTheDifficultyPrompt) {
  PtySession session({});
  ASSERT_TRUE(session.wait_for_text(PROMPT, 10000));
  std::string line(1 << 20, '7');
  line += '\r';
  session.type(line);
  // The number is out of range: once the line is read the prompt comes again, on the
  // cursor's row with nothing typed after it.
  session.wait_until(
      [&] {
        return session.pending_input() == 0 &&
               session.trimmed_row(session.cursor().first) == PROMPT;
      },
      120000);
  EXPECT_EQ(session.pending_input(), 0u) << "the program stopped reading";
  session.type("5\r");
  session.wait_for_text("K", 10000);
  quit(session);
  expect_clean_end(session, "1 MiB line at the difficulty prompt");
}

TEST(PtyScenarios, AHundredMebibytesOfRedirectedInputWithoutALineEnd) {
  const std::string folder = make_temporary_folder("chase-stdin-");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/stdin";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    const int out = open(path.c_str(), O_WRONLY);
    const std::string block(1 << 16, '7');
    for (int i = 0; i < 1600; ++i) { // 100 MiB
      if (write(out, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
        _exit(1);
      }
    }
    _exit(0);
  }
  {
    PtySession session({80, 25, path});
    expect_clean_end(session, "100 MiB of redirected input without a line end", 120000);
  }
  // The writer has finished only if the program read every byte before it ended.
  int status = -1;
  for (int waited = 0; waited < 1000 && waitpid(writer, &status, WNOHANG) == 0; ++waited) {
    usleep(5000);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not all the input was read";
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  unlink(path.c_str());
  rmdir(folder.c_str());
}

TEST(PtyScenarios, RandomBytesAndBrokenUtf8TypedInAThousandBursts) {
  PtySession session({});
  start_game(session);
  std::mt19937 random(2);
  const std::string broken[] = {"\xc3", "\xc3\x28", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                "\xff", "\xc0\xaf", "\x80\x80"};
  for (int burst = 0; burst < 1000; ++burst) {
    std::string bytes;
    for (int i = 0; i < 16; ++i) {
      const auto byte = static_cast<char>(random() & 0xFF);
      // Not the quit key, and not the bytes the terminal turns into interrupt, quit
      // and suspend: those end or stop the program on purpose.
      if (byte == 'q' || byte == 'Q' || byte == 3 || byte == 0x1A || byte == 0x1C) {
        continue;
      }
      bytes += byte;
    }
    bytes += broken[random() % std::size(broken)];
    // The next burst once the program has answered this one (most bursts hold a
    // key) or has ended (a line end in its closing line), or after 10 ms.
    const std::size_t before = session.output().size();
    session.type(bytes);
    session.wait_until([&] { return session.output().size() > before || session.ended(); }, 10);
  }
  // Long enough for a sequence cut short to end as a lone Escape, so that the quit
  // key stands alone.
  session.wait_quiet(500, 10000);
  quit(session);
  expect_clean_end(session, "random bytes in 1000 bursts");
}

// The program gave the terminal back (for a stop) and took it again, in the output
// after the given size.
bool taken_back_since(const PtySession& session, std::size_t since) {
  const TerminalRenderer renderer(true, terminal_caps_for("xterm-256color", false));
  const std::size_t left = session.output().find(renderer.leave_modes(), since);
  return left != std::string::npos &&
         session.output().find(renderer.enter_modes(), left) != std::string::npos;
}

TEST(PtyScenarios, InterruptedOrKilledTheTerminalIsGivenBack) {
  struct Case {
    const char* name;
    const char* typed; // keys typed in the middle of the game
    int signo;         // or a signal sent to the program (0: none)
    bool resumes;      // the program goes on and is quit
  };
  const Case cases[] = {
      {"Ctrl+C", "\x03", 0, false},
      {"Ctrl+\\", "\x1c", 0, false},
      {"SIGTERM", "", SIGTERM, false},
      {"SIGHUP", "", SIGHUP, false},
      // The program leads its own session here, so the kernel discards the stop its
      // suspend raises (no shell to resume it): it has to carry on and still end well.
      {"Ctrl+Z without job control", "\x1a", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session({});
    start_game(session);
    const std::size_t before = session.output().size();
    session.type(c.typed);
    if (c.signo != 0) {
      session.signal(c.signo);
    }
    if (c.resumes) {
      EXPECT_TRUE(session.wait_until([&] { return taken_back_since(session, before); }))
          << "the terminal was not given back and taken again";
      session.signal(SIGCONT);
      quit(session);
      expect_clean_end(session, c.name);
      continue;
    }
    EXPECT_TRUE(session.wait_exit(10000)) << "the program did not end";
    EXPECT_TRUE(session.settings_restored()) << "terminal settings not restored";
    EXPECT_TRUE(session.modes_left()) << "terminal modes not left";
    std::printf("[ scenario ] %s: %s\n", c.name, session.status_text().c_str());
  }
}

// The player's column from the board: "K" on screen row 21, at screen column 10
// plus its column; 0 when it is not there.
int player_column(const PtySession& session) {
  const std::size_t at = session.row(20).find('K');
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1 - 10;
}

TEST(PtyScenarios, KeysTypedFasterThanTheGameDrawsAreAllPlayed) {
  // Five steps right, then 252 pairs of left and right: 509 keys and the quit key in
  // one write, which the queue's 511 slots hold. A pursuit ending in the middle
  // leaves the rest of the keys unplayed, so a game that ends by its rules is played
  // again; at difficulty 1 (two gaps a row, the dog far away) few do.
  std::string burst(5, 'h');
  for (int i = 0; i < 252; ++i) {
    burst += "gh";
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    PtySession session({});
    start_game(session, "1");
    // The quit key last: the game has played every other key when it ends, unless its
    // rules end it first, and then the rest of the keys go into its closing line.
    session.type(burst + "q");
    ASSERT_TRUE(session.wait_until(
        [&] { return session.ended() || session.screen_contains("dog"); }, 60000));
    const bool ended_by_rules = !session.ended();
    if (ended_by_rules) {
      quit(session);
    }
    expect_clean_end(session, "509 keys in one write");
    if (!ended_by_rules) {
      EXPECT_EQ(player_column(session), 15) << "keys were lost";
      return;
    }
  }
  ADD_FAILURE() << "every game ended by its rules before the keys were played";
}

} // namespace
