// The chase as its screen shows it, and the keys that keep one game going: turns that
// change nothing, moves there and back, and now and then moves that scroll the field,
// each checked on the rules before it is typed so that the game never ends.
#pragma once

#include <array>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <utility>

struct SoakBoard {
  // Barrier rows 1 (top, screen row 2) to 10 (screen row 20), field columns 1 to 20:
  // '-' a barrier, ' ' a gap, '?' a row made by a scroll and not yet seen.
  std::array<std::string, 10> barriers;
  int player = 0; // field column, on screen row 21
  int dog = 0;    // screen row; its column mirrors the player's
  friend bool operator==(const SoakBoard&, const SoakBoard&) = default;
};

constexpr int SOAK_PLAYER_ROW = 21;

enum class SoakTurn { nothing, changed, scrolled, ended, unseen };

// The pursuit check at the start of a turn, as the game runs it: the field scrolls
// while the player stands under a gap (unless the dog is on the player's row), the
// dog climbs through the gap above it. unseen: the check would need a row not yet
// seen.
inline SoakTurn soak_check(SoakBoard& b) {
  SoakTurn result = SoakTurn::nothing;
  for (bool changed = true; changed;) {
    changed = false;
    if (b.dog != SOAK_PLAYER_ROW) {
      const char above = b.barriers[9][static_cast<std::size_t>(b.player - 1)];
      if (above == '?') {
        return SoakTurn::unseen;
      }
      if (above == ' ') {
        for (std::size_t k = 9; k > 0; --k) {
          b.barriers[k] = b.barriers[k - 1];
        }
        b.barriers[0] = std::string(20, '?');
        b.dog += 2;
        result = SoakTurn::scrolled;
        changed = true;
      }
    }
    const char over_dog = b.barriers[static_cast<std::size_t>((b.dog - 1) / 2 - 1)]
                                    [static_cast<std::size_t>(21 - b.player - 1)];
    if (over_dog == '?') {
      return SoakTurn::unseen;
    }
    if (over_dog == ' ') {
      b.dog -= 2;
      result = result == SoakTurn::scrolled ? result : SoakTurn::changed;
      changed = true;
    }
    if (b.dog == 1 || (b.dog == SOAK_PLAYER_ROW && std::abs(21 - 2 * b.player) == 1)) {
      return SoakTurn::ended;
    }
  }
  return result;
}

// The board after a move ('g' left, 'h' right) and its turn's check.
inline SoakTurn soak_move(SoakBoard& b, char key) {
  b.player += key == 'g' ? -1 : 1;
  if (b.player < 1 || b.player > 20) {
    return SoakTurn::ended; // off the field: never typed
  }
  return soak_check(b);
}

// The moves after which nothing happens (the move back then changes nothing either).
inline std::string soak_quiet_moves(const SoakBoard& b) {
  std::string keys;
  for (const char key : {'g', 'h'}) {
    SoakBoard moved = b;
    if (soak_move(moved, key) == SoakTurn::nothing) {
      keys += key;
    }
  }
  return keys;
}

// The fewest moves from a board where nothing happens to a turn that scrolls the field
// without ending the game, checked on the rows seen so far, and after which `ahead`
// more such scrolls can follow: a scroll that brings the dog down beside a player
// who cannot move without being caught would be the last. Empty when there is none.
inline std::string soak_scroll_plan(const SoakBoard& start, int ahead = 1) {
  std::deque<std::pair<SoakBoard, std::string>> queue{{start, ""}};
  std::set<std::pair<int, int>> seen{{start.player, start.dog}};
  while (!queue.empty()) {
    const auto [board, keys] = queue.front();
    queue.pop_front();
    for (const char key : {'g', 'h'}) {
      SoakBoard moved = board;
      const SoakTurn turn = soak_move(moved, key);
      if (turn == SoakTurn::scrolled &&
          (ahead == 0 || !soak_scroll_plan(moved, ahead - 1).empty())) {
        return keys + key;
      }
      // Without a scroll the field stays as it is: the player's column and the dog's
      // row are the whole state.
      if ((turn == SoakTurn::nothing || turn == SoakTurn::changed) &&
          seen.insert({moved.player, moved.dog}).second) {
        queue.emplace_back(moved, keys + key);
      }
    }
  }
  return {};
}

// The fewest moves, none of them scrolling or ending, to a board where a move changes
// nothing, for when the board has none; empty when none leads there.
inline std::string soak_path_to_quiet(const SoakBoard& start) {
  std::deque<std::pair<SoakBoard, std::string>> queue{{start, ""}};
  std::set<std::pair<int, int>> seen{{start.player, start.dog}};
  while (!queue.empty()) {
    const auto [board, keys] = queue.front();
    queue.pop_front();
    if (!keys.empty() && !soak_quiet_moves(board).empty()) {
      return keys;
    }
    for (const char key : {'g', 'h'}) {
      SoakBoard moved = board;
      const SoakTurn turn = soak_move(moved, key);
      if ((turn == SoakTurn::nothing || turn == SoakTurn::changed) &&
          seen.insert({moved.player, moved.dog}).second) {
        queue.emplace_back(moved, keys + key);
      }
    }
  }
  return {};
}
