// Board drawing: the field, the two markers and the cursor placement they share.
#include <string>

#include "console/console_clear.h"
#include "console/console_screen.h"
#include "game/chase_game.h"
#include "game/game_numbers.h"
#include "game/game_print.h"
#include "input/key_poll.h"
#include "input/stdin_device.h"
#include "runtime/rt_context.h"

namespace {

// A board drawn on a smaller window would scroll and overwrite itself. Instead one
// line says why, until the window has grown (the view, fixed while it was smaller,
// then takes the whole window again) or the quit key ends the game. The size is looked
// at again only when something happened: a resize reaches the idle wait as console
// input, so no timer is needed to notice it.
void wait_for_room() {
  std::int32_t told_width = 0;
  std::int32_t told_height = 0;
  for (;;) {
    console_capture_screen();
    std::int32_t width = 0;
    std::int32_t height = 0;
    console_get_size(&width, &height);
    if (width >= BOARD_COLUMNS && height >= BOARD_ROWS) {
      std::int32_t first = 0;
      std::int32_t last = 0;
      console_view_rows(&first, &last);
      if (last - first + 1 < BOARD_ROWS) {
        console_view_reset();
      }
      return;
    }
    if (width != told_width || height != told_height) {
      told_width = width;
      told_height = height;
      game_clear_screen();
      game_place_cursor(1.0f, 1.0f);
      print_string(GAME_CONSOLE,
                   "Need " + std::to_string(BOARD_COLUMNS) + "x" + std::to_string(BOARD_ROWS) +
                       ", have " + std::to_string(width) + "x" + std::to_string(height),
                   GAME_PRINT_ITEM);
    }
    const std::string key = key_poll_text();
    if (key == "q" || key == "Q" || input_stdin_ended()) {
      rt_end(0);
    }
    // After another key the size is looked at once more before waiting. Redirected
    // input always gives a key until it ends (its poll blocks in the read instead),
    // so this never sleeps on bytes the input device already holds.
    if (key.empty()) {
      key_idle_wait();
    }
  }
}

void print_at(float row, float field_col, const char* text, std::int32_t flags) {
  game_place_cursor(row, static_cast<float>(FIELD_LEFT + static_cast<double>(field_col)));
  print_string(GAME_CONSOLE, text, flags);
}

} // namespace

[[gnu::hot]] void game_place_cursor(float target_row, float target_col) {
  // A row or column outside the window leaves the cursor where it is; the game
  // draws on regardless.
  console_locate(game_round(target_row), game_round(target_col), CURSOR_KEEP, 0, 0);
}

void game_clear_screen() {
  console_clear(CLEAR_DEFAULT);
}

void game_draw_board() {
  const ChaseGame& game = chase_game;
  wait_for_room();
  game_clear_screen();
  game_place_cursor(static_cast<float>(BOARD_TOP_ROW), 1.0f);
  // The rows are laid out by the newlines alone: two after each row take the cursor
  // past the free row below it to the next barrier row.
  const std::string margin(FIELD_LEFT, ' ');
  for (int i = 1; i <= FIELD_ROWS; ++i) {
    print_string(GAME_CONSOLE, margin, GAME_PRINT_ITEM);
    const int offset = ROW_CELLS * i - ROW_CELLS;
    for (int j = 1; j <= ROW_CELLS; ++j) {
      const std::string cell(1, static_cast<char>(game_round(game.grid.cell[j + offset])));
      print_string(GAME_CONSOLE, cell, GAME_PRINT_ITEM);
    }
    print_newline(GAME_CONSOLE, GAME_PRINT_LINE);
    print_newline(GAME_CONSOLE, GAME_PRINT_LINE);
  }
  game_draw_markers();
}

[[gnu::hot]] void game_erase_markers() {
  const ChaseGame& game = chase_game;
  // The dog stands on a free row, so its blank never removes a barrier cell.
  print_at(game.dog_row, game.dog_col, " ", GAME_PRINT_ITEM);
  print_at(game.player_row, game.player_col, " ", GAME_PRINT_ITEM);
}

[[gnu::hot]] void game_draw_markers() {
  const ChaseGame& game = chase_game;
  print_at(game.dog_row, game.dog_col, "D", GAME_PRINT_ITEM);
  // The newline after "K" leaves the cursor at the start of the row below the player.
  print_at(game.player_row, game.player_col, "K", GAME_PRINT_LINE);
}
