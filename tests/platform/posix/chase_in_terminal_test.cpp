// The chase program itself in a pseudo-terminal, with libvterm as the terminal.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/terminal_exit.h"

namespace {

#ifdef CHASE_BINARY

constexpr const char* PROMPT = "Difficulty (1-10):";

// The prompt on the second row, below the shell's line.
bool prompted(PtySession& pty) {
  return pty.wait_until([&] { return pty.row(1).find(PROMPT) != std::string::npos; });
}

// The game as an interactive shell starts it.
PtySession::Options with_job_control() {
  PtySession::Options options;
  options.job_control = true;
  return options;
}

// The column (1-based) of the first c on a screen row, 0 when there is none.
int column_of(const std::string& row, char c) {
  const std::size_t at = row.find(c);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The column (1-based) of a marker, wherever it stands (the ending lines scroll the
// screen), 0 when it is not there.
int marker_column(const PtySession& pty, char marker) {
  for (int row = 0; row < pty.height(); ++row) {
    if (const int column = column_of(pty.row(row), marker); column != 0) {
      return column;
    }
  }
  return 0;
}

std::string screen_text(const PtySession& pty) {
  std::string text;
  for (int row = 0; row < pty.height(); ++row) {
    text += pty.trimmed_row(row) + "|\n";
  }
  return text;
}

bool game_ended(const PtySession& pty) {
  for (int row = 21; row < pty.height(); ++row) {
    if (pty.row(row).find("dog") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The game started below a shell's line and given a difficulty. Difficulty 1 (two
// gaps a row, the dog far away) all but rules out an ending in the first turns.
struct ChaseOnBoard {
  PtySession pty{with_job_control()};
  bool ready = false;

  explicit ChaseOnBoard(const std::string& difficulty = "1") {
    pty.show("$ chase\r\n");
    ready = prompted(pty);
    if (ready) {
      pty.type(difficulty + "\r");
      ready = pty.wait_until([&] { return marker_column(pty, 'K') == 20; });
    }
  }
};

TEST(ChaseInTerminal, PromptsWhereTheCursorStood) {
  PtySession pty(with_job_control());
  pty.show("$ chase\r\n");
  ASSERT_TRUE(prompted(pty));
  EXPECT_EQ(pty.trimmed_row(0), "$ chase");
  EXPECT_EQ(pty.trimmed_row(1), "Difficulty (1-10):");
  EXPECT_EQ(pty.cursor(), (std::pair{1, 19}));
}

TEST(ChaseInTerminal, DrawsTheBoardMovesAndQuits) {
  // At difficulty 5 the pursuit rules end every few games before the first key; the
  // board with its barrier rows in place is the one the game waits on.
  std::unique_ptr<ChaseOnBoard> game;
  for (int attempt = 0; attempt < 10; ++attempt) {
    game = std::make_unique<ChaseOnBoard>("5");
    game->pty.wait_quiet(200, 5000); // the whole first turn, an ending included
    if (!game->ready || !game_ended(game->pty)) {
      break;
    }
  }
  ASSERT_TRUE(game->ready);
  ASSERT_FALSE(game_ended(game->pty));
  PtySession& pty = game->pty;
  for (int row = 1; row < 20; row += 2) {
    SCOPED_TRACE(row);
    EXPECT_EQ(pty.row(row).substr(0, 10), std::string(10, ' '));
    EXPECT_NE(pty.row(row).find('-'), std::string::npos);
  }
  // The pursuit rules may have moved the dog up or down already, never sideways.
  EXPECT_EQ(marker_column(pty, 'D'), 21) << screen_text(pty);
  EXPECT_EQ(pty.cursor(), (std::pair{21, 0}));
  pty.type("h");
  EXPECT_TRUE(pty.wait_until([&] { return marker_column(pty, 'K') == 21; }));
  pty.wait_quiet(200, 5000);
  if (!game_ended(pty)) { // a dog that got away has scrolled off the top
    EXPECT_EQ(marker_column(pty, 'D'), 20) << "the dog mirrors the move\n" << screen_text(pty);
  }
  // After an ending (the move may have let the dog away) the game reads one closing
  // line instead.
  pty.type(game_ended(pty) ? "q\r" : "q");
  const PtyReport report = pty.wait_for_report();
  EXPECT_EQ(report.how, "exited");
  EXPECT_EQ(report.value, 0);
  expect_terminal_restored(pty, report);
}

TEST(ChaseInTerminal, EveryWayOutGivesTheTerminalBack) {
  for (const ExitPath& path : EXIT_PATHS) {
    SCOPED_TRACE(path.name);
    ChaseOnBoard game;
    ASSERT_TRUE(game.ready);
    expect_way_out(game.pty, path);
  }
}

TEST(ChaseInTerminal, SuspendsAndResumes) {
  ChaseOnBoard game;
  ASSERT_TRUE(game.ready);
  game.pty.type("\x1a");
  const PtyReport stopped = game.pty.wait_for_report();
  ASSERT_EQ(stopped.how, "stopped");
  EXPECT_TRUE(stopped.same_modes);
  game.pty.wipe_screen();
  game.pty.resume();
  EXPECT_TRUE(game.pty.wait_until([&] { return column_of(game.pty.row(20), 'K') == 20; }))
      << "repainted after resuming";
  game.pty.type("q");
  const PtyReport ended = game.pty.wait_for_report();
  EXPECT_EQ(ended.how, "exited");
  EXPECT_EQ(ended.value, 0);
  expect_terminal_restored(game.pty, ended);
}

TEST(ChaseInTerminal, ClosedTerminalEndsTheGameWithoutSpinning) {
  ChaseOnBoard game;
  ASSERT_TRUE(game.ready);
  game.pty.hang_up();
  const PtyReport report = game.pty.wait_for_report(1000);
  EXPECT_EQ(report.how, "signaled");
  EXPECT_EQ(report.value, SIGHUP);
  EXPECT_LT(report.cpu_ms, 500);
}

std::string temporary_file(const std::string& contents) {
  const std::string path = make_temporary_file("chase_in_terminal");
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

std::string file_contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

TEST(ChaseInTerminal, RedirectedInputEndsWithTheTerminalAsItWas) {
  PtySession::Options options = with_job_control();
  options.stdin_path = temporary_file("5\n");
  PtySession pty(options);
  const PtyReport report = pty.wait_for_report();
  EXPECT_EQ(report.how, "exited");
  EXPECT_EQ(report.value, 0);
  expect_terminal_restored(pty, report);
  std::remove(options.stdin_path.c_str());
}

TEST(ChaseInTerminal, OutputToAFileHasNoEscapeSequence) {
  PtySession::Options options = with_job_control();
  options.stdout_path = temporary_file("");
  PtySession pty(options);
  const auto file_has = [&](const std::string& text) {
    return pty.wait_until(
        [&] { return file_contents(options.stdout_path).find(text) != std::string::npos; });
  };
  ASSERT_TRUE(file_has(PROMPT));
  pty.type("1\r"); // the dog far away: no ending before the quit key
  ASSERT_TRUE(file_has("K"));
  pty.type("q");
  const PtyReport report = pty.wait_for_report();
  EXPECT_EQ(report.how, "exited");
  EXPECT_EQ(report.value, 0);
  EXPECT_TRUE(report.same_modes);
  const std::string output = file_contents(options.stdout_path);
  EXPECT_EQ(output.rfind("Difficulty (1-10): ", 0), 0u);
  EXPECT_NE(output.find('K'), std::string::npos);
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
  EXPECT_EQ(pty.output().find('\x1b'), std::string::npos) << "nothing sent to the terminal";
  std::remove(options.stdout_path.c_str());
}

#else

TEST(ChaseInTerminal, NeedsTheChaseProgram) {
  GTEST_SKIP() << "the chase program is not part of this build";
}

#endif

} // namespace
