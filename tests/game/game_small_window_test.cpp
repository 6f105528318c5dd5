// A window smaller than the board: one line saying so instead of the board, until the
// window grows or the quit key is pressed.
#include <gmock/gmock.h>
#include <string>
#include <vector>

#include "game/chase_game.h"
#include "game/game_flow.h"
#include "tests/game/game_test.h"

namespace {

void grow(MemoryConsole& console, std::int16_t width, std::int16_t height) {
  console.set_buffer_size(width, height);
  console.set_window(
      {0, 0, static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(height - 1)});
}

} // namespace

TEST_F(GameTest, SmallWindowShowsItsSizeUntilItGrows) {
  struct Case {
    std::int16_t width;
    std::int16_t height;
  };
  const Case cases[] = {{40, 15}, {20, 10}, {30, 25}, {80, 21}};
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    restart(c.width, c.height);
    type_line("3");
    std::vector<std::string> while_small;
    std::uint32_t asked_ms = 0;
    // The user, seeing the line, makes the window larger; the prompt has fixed the
    // view at the small window's rows meanwhile. The line waits for that without a
    // deadline: the size is looked at again when the resize comes, not on a timer.
    console().set_starvation_handler([&] {
      if (while_small.empty()) {
        while_small = screen();
        asked_ms = console().last_idle_wait_ms();
        grow(console(), 80, 25);
      }
    });
    game_start(0, nullptr);
    game_ask_difficulty();
    game_set_up();

    // The line wraps only on a window narrower than itself.
    const std::string line = "Need 31x22, have " + size;
    std::vector<std::string> want(static_cast<std::size_t>(c.height));
    for (std::size_t at = 0; at < line.size(); at += static_cast<std::size_t>(c.width)) {
      want[at / static_cast<std::size_t>(c.width)] =
          line.substr(at, static_cast<std::size_t>(c.width));
    }
    EXPECT_EQ(while_small, want);
    EXPECT_EQ(asked_ms, IDLE_WAIT_FOREVER);
    EXPECT_EQ(screen(), board_screen(model_field(GAME_CLOCK_MS, 4), 9, 11, 10));
    EXPECT_EQ(cursor(), (ScreenCursor{22, 1}));
  }
}

TEST_F(GameTest, WindowJustLargeEnoughGetsTheBoardAtOnce) {
  restart(31, 22);
  type_line("3");
  game_start(0, nullptr);
  game_ask_difficulty();
  game_set_up();
  std::vector<std::string> want = board_screen(model_field(GAME_CLOCK_MS, 4), 9, 11, 10);
  want.resize(22);
  EXPECT_EQ(screen(), want);
}

TEST_F(GameTest, QuitKeyAtTheSizeLineEndsWithStatusZero) {
  for (const char* quit : {"q", "Q"}) {
    SCOPED_TRACE(quit);
    restart(40, 15);
    type_line("3");
    console().type_text(quit);
    expect_exit_screen(
        [] {
          game_start(0, nullptr);
          game_ask_difficulty();
          game_set_up();
        },
        "1|Need 31x22, have 40x15\ncursor 1,23\n");
  }
}
