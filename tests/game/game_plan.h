// The keys that bring a game of known seed to a wanted ending, planned on a model of
// the rules, and the seed found from a first board.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/game/game_test.h"
#include "tests/game/terminal_session.h"

// Field column c (1 to 20) of a barrier row on screen, ' ' beyond the row's end.
inline char field_cell(const Screen& rows, int screen_row, int c) {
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
inline bool find_clock(const Screen& board, int gaps, std::uint64_t& clock_ms) {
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
inline std::optional<std::string> plan_keys(const Script& script, std::uint64_t clock_ms) {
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
