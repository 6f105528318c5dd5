// The real program in GNU screen, a terminal multiplexer with its own idea of what a
// terminal does: a scripted game to each ending, every screen of it (as screen's
// hardcopy gives it) equal to the in-memory console's picture of the same game. The
// game seeds itself from the clock, so the seed is found from the first board and the
// keys to the ending are planned on the model of the rules. POSIX builds only (the
// build names the program there).
#ifdef CHASE_BINARY

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game/chase_game.h"
#include "game/game_flow.h"
#include "tests/game/game_test.h"

extern char** environ; // the process's environment, passed on to screen

namespace {

using Screen = std::vector<std::string>;
constexpr int WIDTH = 80;
constexpr int HEIGHT = 24; // a detached screen session's size
// The notice screen writes where a program that ended stood: "terminated normally",
// "detached from window" (the terminal closed first), "terminated with exit status
// N" or "killed by signal N".
constexpr const char* ZOMBIE_LINE = "=== Command ";
// The pause between two hardcopies while the test waits for the screen.
constexpr std::chrono::milliseconds SLICE{15};
// The longest wait for the screen to change or show a text.
constexpr std::chrono::seconds WAIT_BOUND{5};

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

bool row_has(const Screen& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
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

  // The screen once it differs from `before` and two hardcopies a slice apart agree;
  // `before` when nothing changed within the bound (the program ignored a key).
  Screen settled(const Screen& before) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    Screen last = hardcopy();
    while (last == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(SLICE);
      last = hardcopy();
    }
    if (last == before) {
      return last;
    }
    const auto settle_deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (std::chrono::steady_clock::now() < settle_deadline) {
      std::this_thread::sleep_for(SLICE);
      Screen now = hardcopy();
      if (now == last) {
        return now;
      }
      last = std::move(now);
    }
    return last;
  }

  // Waits until some row contains text (`shown`) or none does (!`shown`).
  bool wait_for(const std::string& text, bool shown = true) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
      if (row_has(hardcopy(), text) == shown) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(SLICE);
    }
  }

  bool shows(const std::string& text) { return row_has(hardcopy(), text); }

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

  // Spawned rather than forked: a copy of this (sanitized) process is slow to make, and
  // the test runs screen a few times a turn.
  void run(const std::vector<std::string>& args) {
    std::vector<std::string> env = {"SCREENDIR=" + dir_.string(), "LC_ALL=C"};
    for (char** var = environ; *var != nullptr; ++var) {
      const std::string_view entry(*var);
      if (!entry.starts_with("SCREENDIR=") && !entry.starts_with("LC_ALL=")) {
        env.emplace_back(entry);
      }
    }
    std::vector<char*> envp;
    for (std::string& var : env) {
      envp.push_back(var.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(screen_.c_str())};
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, screen_.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }

  std::string screen_;
  std::filesystem::path dir_;
  std::string name_;
};

// Field column c (1 to 20) of a barrier row on screen, ' ' beyond the row's end.
char field_cell(const Screen& rows, int screen_row, int c) {
  const std::string& row = rows[static_cast<std::size_t>(screen_row - 1)];
  const auto at = static_cast<std::size_t>(10 + c - 1);
  return at < row.size() ? row[at] : ' ';
}

// The clock of the in-memory console that seeds the game as the real one was seeded:
// the generator keeps 16 bits of the seed, which readings between 2048 and 2176 s
// cover at every value, 1.95 ms apart. The first board may show the field scrolled
// by the first turn's rules already (up to five rows here, so that five rows or more
// are matched), so its lower rows are matched against the model's upper ones too; a
// game that ended at once shows it one barrier row up (the ending's two lines,
// written on the bottom row, scrolled the screen).
bool find_clock(const Screen& board, int gaps, std::uint64_t& clock_ms) {
  Field shown;
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 20; ++c) {
      shown[static_cast<std::size_t>(r - 1)] += field_cell(board, 2 * r, c);
    }
  }
  for (std::uint64_t ms = 2'048'000; ms < 2'176'000; ++ms) {
    // model_field's field, its rows put in place rather than pushed down: a search of
    // this length cannot afford the moves.
    Lcg24Model generator(model_seconds(ms));
    Field model;
    for (std::size_t made = 0; made < model.size(); ++made) {
      model[model.size() - 1 - made] = model_row(generator, gaps);
    }
    for (std::ptrdiff_t shift = -1; shift <= 5; ++shift) {
      const auto from_model = model.begin() + std::max<std::ptrdiff_t>(-shift, 0);
      if (std::equal(from_model, from_model + 10 - std::abs(shift),
                     shown.begin() + std::max<std::ptrdiff_t>(shift, 0))) {
        clock_ms = ms;
        return true;
      }
    }
  }
  return false;
}

// The chase between two keys: the player's column (the dog's mirrors it), the dog's
// row and the barrier rows made so far.
struct Chase {
  int player = 10;
  int dog = 0;
  int rows_made = 10;
  auto operator<=>(const Chase&) const = default;
};

// The rules on the model of the field a known clock makes, to plan a game's keys.
class ChaseRules {
public:
  ChaseRules(std::uint64_t clock_ms, int gaps) : generator_(model_seconds(clock_ms)), gaps_(gaps) {}

  // The pursuit check: the field scrolls while the player stands under a gap (unless
  // the dog is on the player's row), the dog climbs through the gap above it. Gives
  // the ending ("escape", "catch") or "" when the chase goes on.
  std::string check(Chase& chase) {
    for (bool changed = true; changed;) {
      changed = false;
      if (chase.dog != PLAYER_ROW && gap(10, chase, chase.player)) {
        chase.dog += 2;
        ++chase.rows_made;
        changed = true;
      }
      if (gap((chase.dog - 1) / 2, chase, 21 - chase.player)) {
        chase.dog -= 2;
        changed = true;
      }
      if (chase.dog == 1) {
        return "escape";
      }
      if (chase.dog == PLAYER_ROW && std::abs(21 - 2 * chase.player) == 1) {
        return "catch";
      }
    }
    return "";
  }

private:
  static constexpr int PLAYER_ROW = 21;

  // Column c of barrier row k (1 at the top) of the field.
  bool gap(int k, const Chase& chase, int c) {
    while (static_cast<int>(rows_.size()) < chase.rows_made) {
      rows_.push_back(model_row(generator_, gaps_));
    }
    return rows_[static_cast<std::size_t>(chase.rows_made - k)][static_cast<std::size_t>(c - 1)] ==
           ' ';
  }

  Lcg24Model generator_;
  int gaps_;
  std::vector<std::string> rows_; // in the order made: the first is the bottom row
};

// A game to play to an ending: for "quit", `keys` moves without an ending and then q;
// otherwise the fewest moves to the ending, at most `keys`.
struct Script {
  const char* ending;
  const char* difficulty;
  int keys;
};

constexpr Script QUIT{"quit", "1", 4};
constexpr Script ESCAPE{"escape", "10", 40};
constexpr Script CATCH{"catch", "1", 40};

// The keys of the script's game from the seed, none when the rules allow no such game.
// Every move changes the board (a move into the border is never chosen), so every key
// is seen to be handled.
std::optional<std::string> plan_keys(const Script& script, std::uint64_t clock_ms) {
  const int difficulty = std::stoi(script.difficulty);
  ChaseRules rules(clock_ms, difficulty + 1);
  Chase start{10, std::max(15 - 2 * difficulty, 5)};
  const std::string first = rules.check(start);
  if (!first.empty()) {
    return first == script.ending ? std::optional<std::string>("") : std::nullopt;
  }
  const bool quit = std::string(script.ending) == "quit";
  std::vector<std::pair<Chase, std::string>> level{{start, ""}};
  std::set<Chase> seen{start};
  for (int depth = 1; depth <= script.keys; ++depth) {
    std::vector<std::pair<Chase, std::string>> next;
    for (const auto& [chase, keys] : level) {
      for (const char key : {'g', 'h'}) {
        Chase moved = chase;
        moved.player += key == 'g' ? -1 : 1;
        if (moved.player < 1 || moved.player > 20) {
          continue;
        }
        const std::string ending = rules.check(moved);
        if (quit && ending.empty() && depth == script.keys) {
          return keys + key + 'q';
        }
        if (!quit && ending == script.ending) {
          return keys + key;
        }
        // The quit game may pass a board twice; the others need not.
        if (ending.empty() && (quit || seen.insert(moved).second)) {
          next.emplace_back(moved, keys + key);
        }
      }
    }
    level = std::move(next);
  }
  return std::nullopt;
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

// A terminal and an ending: the game in screen, or in dvtm inside screen.
struct Case {
  const char* name;
  bool in_dvtm;
  Script script;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class GameInScreenTest : public GameTest, public testing::WithParamInterface<Case> {
protected:
  void SetUp() override {
    GameTest::SetUp();
    screen_ = find_program("screen");
    if (screen_.empty()) {
      GTEST_SKIP() << "GNU screen is not installed (Debian package screen)";
    }
    if (GetParam().in_dvtm) {
      wrapper_ = find_program("dvtm");
      if (wrapper_.empty()) {
        GTEST_SKIP() << "dvtm is not installed (Debian package dvtm)";
      }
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

  // Plays in screen: the difficulty, then, once the first board gives the seed, the
  // planned keys. No ending when the seed is not found or the rules allow no such game
  // from this board. Ended cleanly: screen saw the program end normally, or, inside
  // dvtm, the game's window closed.
  Played play(const Script& script, std::uint64_t& clock_ms) {
    Played played;
    played.difficulty = script.difficulty;
    clock_ms = 0;
    ScreenSession session(screen_, dir_, "chase" + std::to_string(sessions_++), wrapper_);
    if (!session.wait_for("Difficulty (1-10):")) {
      return played;
    }
    const Screen prompt = session.settled({});
    session.stuff(played.difficulty + "\r");
    // The typed difficulty may show a moment before the board.
    session.wait_for("K");
    played.screens.push_back(session.settled(prompt));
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
      session.stuff(std::string(1, key));
      played.screens.push_back(session.settled(now));
    }
    const Screen& now = played.screens.back();
    if (row_has(now, "The dog got away") || row_has(now, "You got that dog")) {
      played.ending = row_has(now, "You got that dog") ? "catch" : "escape";
      session.stuff("x\r"); // the closing line
    } else if (!played.keys.empty() && played.keys.back() == 'q') {
      played.ending = "quit";
    } else {
      return played; // the game goes on against the plan: screen quits it
    }
    // dvtm shows no exit status: there the game's window has to close.
    played.ended_cleanly = wrapper_.empty()
                               ? session.wait_for(ZOMBIE_LINE) && !session.shows("exit status") &&
                                     !session.shows("killed by signal")
                               : session.wait_for("K", false);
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
    // The game in screen may not have ended; then neither should this one.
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
      std::fprintf(stderr, "step %zu, screen showed:\n%s\nthe in-memory console:\n%s\n",
                   replay_step_, text(want).c_str(), text(screen()).c_str());
      _exit(1);
    }
  }

  std::string screen_;
  std::string wrapper_; // dvtm's path, or empty to run the game in screen directly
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
                         testing::Values(Case{"ScreenQuit", false, QUIT},
                                         Case{"ScreenEscape", false, ESCAPE},
                                         Case{"ScreenCatch", false, CATCH},
                                         Case{"DvtmEscape", true, ESCAPE},
                                         Case{"DvtmCatch", true, CATCH}),
                         [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

} // namespace

#endif
