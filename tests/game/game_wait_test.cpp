// The key waits and the ends of redirected input.
#include <string>
#include <vector>

#include "game/chase_game.h"
#include "game/game_flow.h"
#include "input/line_editor.h"
#include "tests/game/game_test.h"

TEST_F(GameTest, KeyWaitIdlesBetweenEmptyPolls) {
  // Every idle wait that finds nothing to wake it reaches the starvation handler,
  // which presses "h" on the third.
  int starved = 0;
  console().set_starvation_handler([&] {
    if (++starved == 3) {
      console().type_text("h");
    }
  });
  console().reset_call_counts();

  game_wait_key();

  EXPECT_EQ(chase_game.key_text, "h");
  EXPECT_EQ(starved, 3);
  EXPECT_EQ(console().call_count(ConsoleCall::idle_wait), 3u);
}

// Every wait for a key asks the console for no deadline, also while a character is
// being composed (Alt held, keypad digits typed, the character due when Alt is
// released): only the console's input ends it, and the program sleeps till then.
TEST_F(GameTest, KeyWaitsAskTheConsoleForNoDeadline) {
  constexpr std::uint32_t ALT = KEYSTATE_LEFT_ALT;
  constexpr std::uint32_t NUM = KEYSTATE_NUM_LOCK;
  struct Case {
    const char* name;
    bool composing;
    bool line_editor;
  };
  const Case cases[] = {
      {"the game's key wait", false, false},
      {"the game's key wait while Alt+6+5 is being composed", true, false},
      {"the line editor's wait", false, true},
      {"the line editor's wait while Alt+6+5 is being composed", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    if (c.composing) {
      console().key_down(ConsoleKey::alt, ALT);
      console().press_key(ConsoleKey::numpad6, ALT | NUM);
      console().press_key(ConsoleKey::numpad5, ALT | NUM);
    }
    std::vector<std::uint32_t> asked;
    console().set_starvation_handler([&] {
      asked.push_back(console().last_idle_wait_ms());
      // "A" (65), typed or composed.
      if (c.composing) {
        console().key_up(ConsoleKey::alt, NUM);
      } else {
        console().type_text("A");
      }
      if (c.line_editor) {
        console().press_key(ConsoleKey::enter);
      }
    });
    const std::uint64_t start_ms = console().clock_ms();

    std::string got;
    if (c.line_editor) {
      got = console_read_line().value_or("(none)");
    } else {
      game_wait_key();
      got = chase_game.key_text;
    }

    EXPECT_EQ(got, "A");
    EXPECT_EQ(asked, std::vector<std::uint32_t>{IDLE_WAIT_FOREVER});
    EXPECT_EQ(console().clock_ms(), start_ms);
  }
}

TEST_F(GameTest, KeyWaitTakesAWaitingKeyWithoutIdling) {
  console().press_key(ConsoleKey::up);
  console().reset_call_counts();

  game_wait_key();

  EXPECT_EQ(chase_game.key_text, std::string("\0H", 2));
  EXPECT_EQ(console().call_count(ConsoleCall::idle_wait), 0u);
}

TEST_F(GameTest, RedirectedInputEndingBeforeAValidDifficultyEndsTheGame) {
  const char* const scripts[] = {"", "0\n", "abc\n11\n", "\n\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    restart();
    console().set_input_redirected(true);
    console().feed_stdin(script);

    // No prompt is shown for redirected input, so the screen stays blank.
    expect_exit_screen([] { game_main(0, nullptr); }, screen_report({}, 1, 1));
  }
}

TEST_F(GameTest, RedirectedInputEndingWhileAKeyIsAwaitedEndsTheGame) {
  // The field this clock gives holds barriers above the player and the dog at the
  // start, so nothing moves before the first key.
  const Field field = model_field(GAME_CLOCK_MS, 6);
  ASSERT_EQ(field[9][9], '-');
  ASSERT_EQ(field[1][10], '-');
  console().set_input_redirected(true);
  console().feed_stdin("5\n");

  expect_exit_screen([] { game_main(0, nullptr); },
                     screen_report(board_screen(field, 5, 11, 10), 22, 1));
}
