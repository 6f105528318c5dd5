// The real program in GNU screen, a terminal multiplexer with its own idea of what a
// terminal does: a scripted game to each ending, every screen of it (as screen's
// hardcopy gives it) equal to the in-memory console's picture of the same game. The
// game seeds itself from the clock, so the seed is found from the first board. POSIX
// builds only (the build names the program there).
#ifdef CHASE_BINARY

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game/chase_game.h"
#include "game/game_flow.h"
#include "tests/game/game_test.h"

namespace {

using Screen = std::vector<std::string>;
constexpr int WIDTH = 80;
constexpr int HEIGHT = 24; // a detached screen session's size
// The notice screen writes where a program that ended stood: "terminated normally",
// "detached from window" (the terminal closed first), "terminated with exit status
// N" or "killed by signal N".
constexpr const char* ZOMBIE_LINE = "=== Command ";

// The program's path on $PATH, empty when it is not installed.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

// A detached screen session of its own (own socket directory) running the program,
// directly or inside another terminal multiplexer (`wrapper`, a path or empty).
class ScreenSession {
public:
  ScreenSession(const std::string& screen, const std::filesystem::path& dir,
                const std::string& name, const std::string& wrapper)
      : screen_(screen), dir_(dir), name_(name) {
    std::ofstream(dir_ / "screenrc") << "startup_message off\nzombie kr\n";
    std::vector<std::string> args = {"-c", (dir_ / "screenrc").string(), "-S", name_, "-d", "-m"};
    if (!wrapper.empty()) {
      args.push_back(wrapper);
    }
    args.emplace_back(CHASE_BINARY);
    run(args);
  }
  ~ScreenSession() { run({"-S", name_, "-X", "quit"}); }
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;

  void stuff(const std::string& keys) { run({"-S", name_, "-X", "stuff", keys}); }

  // The screen once two hardcopies a little apart agree.
  // The screen once it has changed from `before` (or a second has passed: a key may
  // change nothing) and two hardcopies a little apart agree.
  Screen settled(const Screen& before) {
    Screen last = hardcopy();
    for (int tries = 0; tries < 20 && last == before; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      last = hardcopy();
    }
    for (int tries = 0; tries < 50; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      Screen now = hardcopy();
      if (now == last) {
        return now;
      }
      last = std::move(now);
    }
    return last;
  }

  // Waits until a row contains text.
  bool wait_for(const std::string& text, int tries_max = 100) {
    for (int tries = 0; tries < tries_max; ++tries) {
      for (const std::string& row : hardcopy()) {
        if (row.find(text) != std::string::npos) {
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Waits until no row contains text.
  bool wait_gone(const std::string& text) {
    for (int tries = 0; tries < 100; ++tries) {
      const Screen rows = hardcopy();
      if (std::none_of(rows.begin(), rows.end(), [&](const std::string& row) {
            return row.find(text) != std::string::npos;
          })) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

private:
  Screen hardcopy() {
    const std::filesystem::path file = dir_ / "hardcopy";
    std::filesystem::remove(file);
    run({"-S", name_, "-X", "hardcopy", file.string()});
    for (int tries = 0; tries < 200 && !std::filesystem::exists(file); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Screen rows;
    std::ifstream in(file);
    for (std::string row; std::getline(in, row);) {
      rows.push_back(row);
    }
    rows.resize(HEIGHT);
    return rows;
  }

  void run(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("SCREENDIR", dir_.c_str(), 1);
      setenv("LC_ALL", "C", 1);
      std::vector<char*> argv{const_cast<char*>(screen_.c_str())};
      for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
      }
      argv.push_back(nullptr);
      execv(screen_.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }

  std::string screen_;
  std::filesystem::path dir_;
  std::string name_;
};

bool row_has(const Screen& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

int column_of(const std::string& row, char c) {
  const std::size_t at = row.find(c);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Field column c (1 to 20) of a barrier row on screen, ' ' beyond the row's end.
char field_cell(const Screen& rows, int screen_row, int c) {
  const std::string& row = rows[static_cast<std::size_t>(screen_row - 1)];
  const auto at = static_cast<std::size_t>(10 + c - 1);
  return at < row.size() ? row[at] : ' ';
}

// The next key of a player who wants the dog caught: under a gap of the bottom
// barrier row, wait for the field to scroll the dog down; once the dog is on the
// player's row, step to a middle column.
char catching_key(const Screen& rows) {
  const int player = column_of(rows[20], 'K') - 10;
  if (row_has({rows[20]}, "D")) {
    return player < 10 ? 'h' : player > 11 ? 'g' : 'x';
  }
  int best = 0;
  for (int c = 1; c <= 20; ++c) {
    if (field_cell(rows, 20, c) == ' ' &&
        (best == 0 || std::abs(c - player) < std::abs(best - player))) {
      best = c;
    }
  }
  return best == 0 || best == player ? 'x' : best < player ? 'g' : 'h';
}

// The next key of a player who wants the dog gone: the dog's column (the mirror of
// the player's) moved to the nearest gap of the barrier row above the dog.
char freeing_key(const Screen& rows) {
  const int player = column_of(rows[20], 'K') - 10;
  int dog_row = 0;
  for (int r = 1; r <= 21 && dog_row == 0; r += 2) {
    dog_row = column_of(rows[static_cast<std::size_t>(r - 1)], 'D') != 0 ? r : 0;
  }
  if (dog_row < 3) {
    return 'x';
  }
  const int dog = 21 - player;
  int best = 0;
  for (int c = 1; c <= 20; ++c) {
    if (field_cell(rows, dog_row - 1, c) == ' ' &&
        (best == 0 || std::abs(c - dog) < std::abs(best - dog))) {
      best = c;
    }
  }
  return best == 0 || best == dog ? 'x' : best < dog ? 'h' : 'g';
}

// The clock of the in-memory console that seeds the game as the real one was seeded:
// the generator keeps 16 bits of the seed, which readings between 2048 and 2176 s
// cover at every value, 1.95 ms apart. The first board may show the field scrolled
// by the first turn's rules already (up to five rows here, so that five rows or more
// are matched), so its lower rows are matched against the model's upper ones too.
bool find_clock(const Screen& board, int gaps, std::uint64_t& clock_ms) {
  Field shown;
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 20; ++c) {
      shown[static_cast<std::size_t>(r - 1)] += field_cell(board, 2 * r, c);
    }
  }
  for (std::uint64_t ms = 2'048'000; ms < 2'176'000; ++ms) {
    const Field model = model_field(ms, gaps);
    for (std::size_t shift = 0; shift <= 5; ++shift) {
      if (std::equal(model.begin(), model.end() - static_cast<std::ptrdiff_t>(shift),
                     shown.begin() + static_cast<std::ptrdiff_t>(shift))) {
        clock_ms = ms;
        return true;
      }
    }
  }
  return false;
}

std::string text(const Screen& rows) {
  std::string out;
  for (const std::string& row : rows) {
    out += row + "|\n";
  }
  return out;
}

// What one scripted game in screen gave: the difficulty, the keys, the screen after
// the difficulty and after each key, and how it ended.
struct Played {
  std::string difficulty;
  std::string keys;
  std::vector<Screen> screens;
  std::string ending; // "escape", "catch" or "quit"
  bool ended_cleanly = false;
};

// A game to play to an ending, with the player's policy.
struct Script {
  const char* ending;
  const char* difficulty;
  char (*next)(const Screen&);
  int quit_after;
};

char stepping_key(const Screen& rows) {
  return column_of(rows[20], 'K') < 22 ? 'h' : 'g';
}

constexpr Script QUIT{"quit", "1", stepping_key, 4};
constexpr Script ESCAPE{"escape", "10", freeing_key, 40};
constexpr Script CATCH{"catch", "1", catching_key, 40};

class GameInScreenTest : public GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    screen_ = find_program("screen");
    if (screen_.empty()) {
      GTEST_SKIP() << "GNU screen is not installed (Debian package screen)";
    }
    dir_ = std::filesystem::temp_directory_path() / ("chase-screen-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    if (!dir_.empty()) {
      std::filesystem::remove_all(dir_);
    }
    GameTest::TearDown();
  }

  // Plays in screen: the difficulty, then keys chosen by `next` from the screen
  // until an ending or `quit_after` keys (then q). Ended cleanly: screen saw the
  // program end normally, or, inside dvtm, the game's window closed.
  Played play(const std::string& difficulty, char (*next)(const Screen&), int quit_after,
              const std::string& wrapper) {
    Played played;
    played.difficulty = difficulty;
    ScreenSession session(screen_, dir_, "chase" + std::to_string(sessions_++), wrapper);
    if (!session.wait_for("Difficulty (1-10):")) {
      return played;
    }
    const Screen prompt = session.settled({});
    session.stuff(difficulty + "\r");
    played.screens.push_back(session.settled(prompt));
    for (int turn = 0;; ++turn) {
      const Screen& now = played.screens.back();
      if (row_has(now, "The dog got away") || row_has(now, "You got that dog")) {
        played.ending = row_has(now, "You got that dog") ? "catch" : "escape";
        session.stuff("x\r"); // the closing line
        break;
      }
      const char key = turn == quit_after ? 'q' : next(now);
      played.keys += key;
      session.stuff(std::string(1, key));
      played.screens.push_back(session.settled(now));
      if (key == 'q') {
        played.ending = "quit";
        break;
      }
    }
    // dvtm shows no exit status: there the game's window has to close.
    played.ended_cleanly = wrapper.empty() ? session.wait_for(ZOMBIE_LINE) &&
                                                 !session.wait_for("exit status", 1) &&
                                                 !session.wait_for("killed by signal", 1)
                                           : session.wait_gone("K");
    if (played.ending == "quit") {
      // The last screen is the one the program left; screen wrote its notice below.
      Screen& last = played.screens.back();
      for (std::string& row : last) {
        if (row.rfind(ZOMBIE_LINE, 0) == 0) {
          row.clear();
        }
      }
    }
    return played;
  }

  // The same game on the in-memory console, in a child (the game ends the process):
  // the screen after the difficulty and after each key must be the one screen showed.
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
    _exit(2); // the game should have ended
  }

  // The rules decide the ending: a game that ends otherwise, or whose first board
  // shows too little of the field to find the seed, is played again.
  void play_and_compare(const Script& script, const std::string& wrapper) {
    Played played;
    std::uint64_t clock_ms = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
      played = play(script.difficulty, script.next, script.quit_after, wrapper);
      if (played.ending == script.ending &&
          find_clock(played.screens[0], std::stoi(script.difficulty) + 1, clock_ms)) {
        break;
      }
    }
    ASSERT_EQ(played.ending, script.ending)
        << text(played.screens.empty() ? Screen{} : played.screens.back());
    ASSERT_NE(clock_ms, 0u) << "no seed gives the first board:\n" << text(played.screens[0]);
    EXPECT_TRUE(played.ended_cleanly);
    expect_same_game(played, clock_ms);
  }

  void compare_now() {
    const Screen& want = replayed_->screens[replay_step_];
    if (screen() != want) {
      std::fprintf(stderr, "step %zu, screen showed:\n%s\nthe in-memory console:\n%s\n",
                   replay_step_, text(want).c_str(), text(screen()).c_str());
      _exit(1);
    }
  }

  std::string screen_;
  std::filesystem::path dir_;
  int sessions_ = 0;
  const Played* replayed_ = nullptr;
  std::size_t replay_step_ = 0;
};

TEST_F(GameInScreenTest, ScriptedGamesToEachEndingShowTheSameScreens) {
  for (const Script& script : {QUIT, ESCAPE, CATCH}) {
    SCOPED_TRACE(script.ending);
    play_and_compare(script, "");
  }
}

// dvtm inside screen: screen's picture is dvtm's. dvtm clears its screen when the game
// quits, so only the endings, whose last screen waits for a line, are played.
TEST_F(GameInScreenTest, ScriptedGamesInDvtmShowTheSameScreens) {
  const std::string dvtm = find_program("dvtm");
  if (dvtm.empty()) {
    GTEST_SKIP() << "dvtm is not installed (Debian package dvtm)";
  }
  for (const Script& script : {ESCAPE, CATCH}) {
    SCOPED_TRACE(script.ending);
    play_and_compare(script, dvtm);
  }
}

} // namespace

#endif
