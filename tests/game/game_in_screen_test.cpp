// The real program in real terminal multiplexers, each with its own idea of what a
// terminal does: GNU screen, dvtm inside screen, and tmux. A scripted game to each
// ending, every screen of it (as screen's hardcopy or tmux's capture-pane gives it)
// equal to the in-memory console's picture of the same game. The game seeds itself
// from the clock, so the seed is found from the first board and the keys to the ending
// are planned on the model of the rules. POSIX builds only (the build names the
// program there).
#ifdef CHASE_BINARY

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "game/chase_game.h"
#include "game/game_flow.h"
#include "tests/game/game_plan.h"
#include "tests/game/game_test.h"
#include "tests/game/screen_session.h"
#include "tests/game/terminal_session.h"
#include "tests/game/tmux_session.h"

namespace {

std::string text(const Screen& rows) {
  std::string out;
  for (const std::string& row : rows) {
    out += row + "|\n";
  }
  return out;
}

// What one scripted game in a terminal gave: the difficulty, the keys, the screen after
// the difficulty and after each key, and how it ended.
struct Played {
  std::string difficulty;
  std::string keys;
  std::vector<Screen> screens;
  std::string ending; // "escape", "catch" or "quit"
  bool ended_cleanly = false;
};

// A terminal and an ending: the game in `terminal` (screen or tmux), or in `wrapper`
// (dvtm) inside screen.
struct Case {
  const char* name;
  const char* terminal;
  const char* wrapper;
  Script script;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class GameInScreenTest : public GameTest, public testing::WithParamInterface<Case> {
protected:
  void SetUp() override {
    GameTest::SetUp();
    for (const char* program : {GetParam().terminal, GetParam().wrapper}) {
      if (program != nullptr && find_program(program).empty()) {
        GTEST_SKIP() << program << " is not installed (Debian package " << program << ")";
      }
    }
    terminal_ = find_program(GetParam().terminal);
    if (GetParam().wrapper != nullptr) {
      wrapper_ = find_program(GetParam().wrapper);
    }
    dir_ = std::filesystem::temp_directory_path() / ("chase-terminal-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    if (!dir_.empty()) {
      std::filesystem::remove_all(dir_);
    }
    GameTest::TearDown();
  }

  std::unique_ptr<TerminalSession> open_session() {
    if (std::string(GetParam().terminal) == "tmux") {
      return std::make_unique<TmuxSession>(terminal_, dir_);
    }
    return std::make_unique<ScreenSession>(terminal_, dir_, "chase" + std::to_string(sessions_++),
                                           wrapper_);
  }

  // Plays in the terminal: the difficulty, then, once the first board gives the seed,
  // the planned keys. No ending when the seed is not found or the rules allow no such
  // game from this board. The terminal is closed (its server ended) on the way out.
  Played play(const Script& script, std::uint64_t& clock_ms) {
    Played played;
    played.difficulty = script.difficulty;
    clock_ms = 0;
    const std::unique_ptr<TerminalSession> session = open_session();
    if (!session->wait_for("Difficulty (1-10):")) {
      return played;
    }
    const Screen prompt = session->settled({});
    session->type(played.difficulty + "\r");
    // The typed difficulty may show a moment before the board.
    session->wait_for("K");
    played.screens.push_back(session->settled(prompt));
    if (!find_clock(played.screens[0], std::stoi(script.difficulty) + 1, clock_ms)) {
      clock_ms = 0;
      return played;
    }
    const std::optional<std::string> keys = plan_keys(script, clock_ms);
    if (!keys) {
      return played;
    }
    for (const char key : *keys) {
      const Screen& now = played.screens.back();
      if (row_has(now, "The dog got away") || row_has(now, "You got that dog")) {
        break;
      }
      played.keys += key;
      session->type(std::string(1, key));
      played.screens.push_back(session->settled(now));
    }
    const Screen& now = played.screens.back();
    if (row_has(now, "The dog got away") || row_has(now, "You got that dog")) {
      played.ending = row_has(now, "You got that dog") ? "catch" : "escape";
      session->type("x\r"); // the closing line
    } else if (!played.keys.empty() && played.keys.back() == 'q') {
      played.ending = "quit";
    } else {
      return played; // the game goes on against the plan: closing the terminal quits it
    }
    played.ended_cleanly = session->ended_cleanly();
    if (played.ending == "quit") {
      // The quit key's screen is the one the program left.
      played.screens.back() = session->last_screen();
    }
    return played;
  }

  // The same game on the in-memory console, in a child (the game ends the process):
  // the screen after the difficulty and after each key must be the one the terminal
  // showed.
  void expect_same_game(const Played& played, std::uint64_t clock_ms) {
    const pid_t pid = fork();
    if (pid == 0) {
      child_replay(played, clock_ms);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the in-memory console showed another screen (above)";
  }

  [[noreturn]] void child_replay(const Played& played, std::uint64_t clock_ms) {
    static GameInScreenTest* self = nullptr;
    self = this;
    replayed_ = &played;
    const auto compare = [] { self->compare_now(); };
    restart(WIDTH, HEIGHT);
    console().set_clock_ms(clock_ms);
    // The game waits for the closing line of an ending, or the quit key has ended it.
    console().set_starvation_handler([compare] {
      compare();
      _exit(0);
    });
    // The quit key ends the game through exit.
    std::atexit([] {
      self->replay_step_ = self->replayed_->screens.size() - 1;
      self->compare_now();
      _exit(0);
    });
    type_line(played.difficulty);
    game_start(0, nullptr);
    game_ask_difficulty();
    game_set_up();
    game_pursuit_check();
    compare();
    for (const char key : played.keys) {
      ++replay_step_;
      console().type_text(std::string(1, key));
      game_turn();
      game_pursuit_check();
      compare();
    }
    // The game in the terminal may not have ended; then neither should this one.
    _exit(played.ending.empty() ? 0 : 2);
  }

  // A game whose first board shows too little of the field to find the seed, or
  // from whose field the rules allow no game to the ending, is played again. So is a
  // game the plan led elsewhere, once its screens show the program not at fault.
  void play_and_compare(const Script& script) {
    Played played;
    std::uint64_t clock_ms = 0;
    for (int attempt = 0; attempt < 6 && played.ending != script.ending; ++attempt) {
      played = play(script, clock_ms);
      if (played.ending != script.ending && !played.keys.empty()) {
        expect_same_game(played, clock_ms);
        if (HasFailure()) {
          return;
        }
      }
    }
    ASSERT_FALSE(played.screens.empty()) << "the program never asked for the difficulty";
    ASSERT_NE(clock_ms, 0u) << "no seed gives the first board:\n" << text(played.screens[0]);
    ASSERT_EQ(played.ending, script.ending) << "keys " << played.keys << ", last screen:\n"
                                            << text(played.screens.back());
    EXPECT_TRUE(played.ended_cleanly);
    expect_same_game(played, clock_ms);
  }

  void compare_now() {
    const Screen& want = replayed_->screens[replay_step_];
    if (screen() != want) {
      std::fprintf(stderr, "step %zu, the terminal showed:\n%s\nthe in-memory console:\n%s\n",
                   replay_step_, text(want).c_str(), text(screen()).c_str());
      _exit(1);
    }
  }

  std::string terminal_; // the path of screen or tmux
  std::string wrapper_;  // dvtm's path, or empty to run the game in the terminal directly
  std::filesystem::path dir_;
  int sessions_ = 0;
  const Played* replayed_ = nullptr;
  std::size_t replay_step_ = 0;
};

TEST_P(GameInScreenTest, ScriptedGameShowsTheSameScreens) {
  play_and_compare(GetParam().script);
}

// dvtm inside screen: screen's picture is dvtm's. dvtm clears its screen when the game
// quits, so there only the endings, whose last screen waits for a line, are played.
INSTANTIATE_TEST_SUITE_P(GameInScreen, GameInScreenTest,
                         testing::Values(Case{"ScreenQuit", "screen", nullptr, QUIT},
                                         Case{"ScreenEscape", "screen", nullptr, ESCAPE},
                                         Case{"ScreenCatch", "screen", nullptr, CATCH},
                                         Case{"DvtmEscape", "screen", "dvtm", ESCAPE},
                                         Case{"DvtmCatch", "screen", "dvtm", CATCH},
                                         Case{"TmuxQuit", "tmux", nullptr, QUIT},
                                         Case{"TmuxEscape", "tmux", nullptr, ESCAPE},
                                         Case{"TmuxCatch", "tmux", nullptr, CATCH}),
                         [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

} // namespace

#endif
