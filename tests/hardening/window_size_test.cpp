// The real program in windows that change size: shrunk and grown back the terminal
// shows exactly the picture drawn before, and a window too small for the board gets
// one line saying so until it grows.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

constexpr const char* PROMPT = "Difficulty (1-10):";

struct Picture {
  std::vector<std::string> rows;
  std::pair<int, int> cursor;
  friend bool operator==(const Picture&, const Picture&) = default;
};

Picture picture(const PtySession& session) {
  Picture p;
  for (int y = 0; y < session.height(); ++y) {
    p.rows.push_back(session.row(y));
  }
  p.cursor = session.cursor();
  return p;
}

std::string text(const Picture& p) {
  std::string out;
  for (const std::string& row : p.rows) {
    out += row + "|\n";
  }
  return out + "cursor " + std::to_string(p.cursor.first) + "," + std::to_string(p.cursor.second) +
         "\n";
}

// A game at difficulty 1 (the dog far away: no ending without keys) on its board.
void start_game(PtySession& session) {
  ASSERT_TRUE(session.wait_for_text(PROMPT, 10000)) << "no difficulty prompt";
  session.type("1\r");
  ASSERT_TRUE(session.wait_for_text("K", 10000)) << "no board";
  session.wait_quiet(300, 5000);
}

void quit_cleanly(PtySession& session) {
  session.type("q");
  EXPECT_TRUE(session.wait_exit(10000));
  EXPECT_TRUE(session.exited_normally()) << session.status_text();
  EXPECT_TRUE(session.settings_restored());
  EXPECT_TRUE(session.modes_left());
}

TEST(WindowSize, ShrunkAndGrownBackShowsTheSamePicture) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes; // the last one is 80 by 25 again
  };
  std::vector<std::pair<int, int>> burst;
  std::mt19937 random(11);
  for (int i = 0; i < 99; ++i) {
    burst.emplace_back(1 + static_cast<int>(random() % 160), 1 + static_cast<int>(random() % 60));
  }
  burst.emplace_back(80, 25);
  const Case cases[] = {{"80x25 to 40x10 and back", {{40, 10}, {80, 25}}},
                        {"a burst of 100 sizes", burst}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PtySession session({});
    start_game(session);
    const Picture drawn = picture(session);
    for (const auto& [width, height] : test.sizes) {
      session.resize(width, height);
      session.pump(2);
    }
    session.pump(300);
    session.wait_quiet(300, 5000);
    EXPECT_EQ(picture(session), drawn) << "after:\n"
                                       << text(picture(session)) << "before:\n"
                                       << text(drawn);
    quit_cleanly(session);
  }
}

TEST(WindowSize, ASmallerWindowShowsItsCornerOfThePicture) {
  PtySession session({});
  start_game(session);
  const Picture drawn = picture(session);
  session.resize(40, 10);
  session.pump(300);
  session.wait_quiet(300, 5000);
  for (int y = 0; y < 10; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(session.row(y), drawn.rows[static_cast<std::size_t>(y)].substr(0, 40));
  }
  session.resize(80, 25);
  quit_cleanly(session);
}

// The scroll margins are given back for the terminal's size at the end, not at start.
TEST(WindowSize, ExitResetsTheMarginsOfTheTerminalAsItIsThen) {
  PtySession session({});
  start_game(session);
  session.resize(100, 40);
  session.pump(300);
  quit_cleanly(session);
  const std::string& out = session.output();
  const std::size_t at = out.rfind("\x1b"
                                   "7\x1b[1;");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.substr(at, 11), "\x1b"
                                "7\x1b[1;40r\x1b"
                                "8");
}

// The game asked for its board on a window too small for it: the line that says so.
void expect_too_small(PtySession& session, const std::string& line) {
  ASSERT_TRUE(session.wait_for_text(PROMPT, 10000));
  session.type("1\r");
  ASSERT_TRUE(session.wait_for_text(line, 10000)) << text(picture(session));
}

TEST(WindowSize, TooSmallForTheBoardSaysSoUntilItGrows) {
  PtySession session({40, 15});
  ASSERT_NO_FATAL_FAILURE(expect_too_small(session, "Need 31x22, have 40x15"));
  EXPECT_FALSE(session.screen_contains("-")) << "a board drawn anyway";
  session.resize(80, 20);
  EXPECT_TRUE(session.wait_for_text("Need 31x22, have 80x20", 10000)) << text(picture(session));
  session.resize(80, 25);
  ASSERT_TRUE(session.wait_for_text("K", 10000)) << text(picture(session));
  session.pump(300);
  session.wait_quiet(300, 5000);
  const Picture board = picture(session);
  for (int y = 1; y <= 19; y += 2) {
    SCOPED_TRACE(y);
    EXPECT_EQ(board.rows[static_cast<std::size_t>(y)].substr(0, 10), std::string(10, ' '));
    EXPECT_NE(board.rows[static_cast<std::size_t>(y)].find('-'), std::string::npos);
  }
  EXPECT_EQ(board.rows[20].find('K'), 19u);
  EXPECT_EQ(board.cursor, (std::pair{21, 0}));
  quit_cleanly(session);
}

TEST(WindowSize, QuitKeyWhileTooSmallEndsWithStatusZero) {
  PtySession session({20, 10});
  // The line wraps on a window 20 columns wide.
  ASSERT_NO_FATAL_FAILURE(expect_too_small(session, "Need 31x22, have 20"));
  quit_cleanly(session);
}

} // namespace
