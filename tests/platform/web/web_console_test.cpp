// The web console against a page that records what it is handed: the rows that
// changed and the cursor, waits that yield to the page and end on input, the beep,
// the clocks, and key and paste events into the input.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/web/web_console.h"
#include "platform/web/web_row.h"
#include "recorded_page.h"

namespace {

constexpr ConsoleHandle OUT = ConsoleModel::OUTPUT_HANDLE;
constexpr ConsoleHandle IN = ConsoleModel::INPUT_HANDLE;

// SetUp and TearDown both reset the shared page. This stops records and hooks from one test from
// reaching the next.
class WebConsoleTest : public ::testing::Test {
protected:
  void SetUp() override { reset_recorded_page(); }
  void TearDown() override { reset_recorded_page(); }

  RecordedPage& page = recorded_page();
  WebConsole console;

  void write(std::int16_t x, std::int16_t y, std::string_view text, std::uint16_t attributes = 7) {
    ASSERT_TRUE(console.write_characters(OUT, reinterpret_cast<const std::uint8_t*>(text.data()),
                                         static_cast<std::uint32_t>(text.size()), attributes,
                                         {x, y}));
  }

  // The rows handed over since the last look, by number.
  std::vector<int> rows_handed_over() {
    // Clearing page.rows means the next call reports only rows handed over after this one.
    std::vector<int> rows;
    for (const RecordedPage::Row& row : page.rows) {
      rows.push_back(row.row);
    }
    page.rows.clear();
    return rows;
  }

  std::string expected_html(std::string_view text, std::uint16_t attributes = 7) {
    // Cells past the text keep ConsoleCell's default value. The row always spans the full buffer
    // width.
    std::vector<ConsoleCell> cells(WebConsole::WIDTH);
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[i].ch = static_cast<std::uint8_t>(text[i]);
      cells[i].attributes = attributes;
    }
    std::string html;
    web_row_html(cells.data(), cells.size(), html);
    return html;
  }

  void press(std::uint16_t key_code, const char* code, char32_t ch, bool down = true) {
    // The trailing 0 passes no modifier flags.
    console.key_event({down, key_code, code, ch, 0});
  }
};

TEST_F(WebConsoleTest, OnlyTheRowsThatChangedAreHandedOver) {
  console.update();
  std::vector<int> every_row;
  for (int row = 0; row < WebConsole::HEIGHT; ++row) {
    every_row.push_back(row);
  }
  EXPECT_EQ(rows_handed_over(), every_row) << "a fresh page is drawn whole";

  console.update();
  EXPECT_EQ(rows_handed_over(), std::vector<int>{}) << "nothing changed";

  // Two writes fall on row 3 and one on row 20. The page must get exactly two rows, with row 3's
  // writes merged.
  write(10, 3, "- -- -");
  write(19, 20, "K");
  write(0, 3, "x");
  console.update();
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0].row, 3);
  // "x" sits at column 0 and "- -- -" at column 10, so nine spaces separate them.
  EXPECT_EQ(page.rows[0].html, expected_html("x         - -- -"));
  EXPECT_EQ(page.rows[1].row, 20);
  rows_handed_over();

  // The game's field moves down one row: the rows it covers, and the one it uncovers.
  console.scroll_buffer(OUT, {0, 2, 79, 21}, nullptr, {0, 3}, {' ', 7});
  // Moving rows 2 to 21 down to rows 3 to 22 changes rows 3 to 22 and refills row 2, which makes
  // 21 rows. The order is not part of the contract, hence the sort.
  console.update();
  std::vector<int> moved = rows_handed_over();
  std::sort(moved.begin(), moved.end());
  std::vector<int> field;
  for (int row = 2; row <= 22; ++row) {
    field.push_back(row);
  }
  EXPECT_EQ(moved, field);
  // A null write of length 0 fails and must mark no row.
  EXPECT_EQ(console.write_characters(OUT, nullptr, 0, 7, {0, 0}), false);
  console.update();
  EXPECT_EQ(rows_handed_over(), std::vector<int>{}) << "a failed write changes nothing";
}

TEST_F(WebConsoleTest, TheCursorIsHandedOverWhenItChanges) {
  console.update();
  ASSERT_EQ(page.cursors.size(), 1u);
  // Page cursors are (row, column), so console position {19, 20} appears as {20, 19}.
  EXPECT_EQ(page.cursors[0], (RecordedPage::Cursor{0, 0, true, 25}));

  console.set_cursor_position(OUT, {19, 20});
  console.update();
  // The second update with nothing changed must add no cursor record. The same holds for setting
  // the position the cursor already has.
  console.update();
  console.set_cursor_info(OUT, {100, false});
  console.update();
  console.set_cursor_position(OUT, {19, 20}); // where it already is
  console.update();
  const std::vector<RecordedPage::Cursor> expected = {
      {0, 0, true, 25}, {20, 19, true, 25}, {20, 19, false, 100}};
  EXPECT_EQ(page.cursors, expected);
}

// The page's room changes as a terminal's window does: the window shows the top-left
// of the buffer, which keeps what a smaller window hides, and the program is told.
TEST_F(WebConsoleTest, AResizeShowsTheNewWindowWholeAndTellsTheProgram) {
  write(0, 0, "Difficulty (1-10): ");
  write(19, 20, "K");
  // "corner" sits in the buffer's last row at column 70. It is visible only in the full 80 by 25
  // window.
  write(70, 24, "corner");
  console.update();
  rows_handed_over();

  // The window's size in cells and what the row elements show after each resize.
  struct Case {
    std::int16_t columns;
    std::int16_t rows;
    bool told;
  };
  const Case cases[] = {
      {31, 22, true},  // a phone held upright: the board's room only
      {31, 22, false}, // the same size again changes nothing
      {80, 25, true},  // grown back: the hidden cells show again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " by " + std::to_string(c.rows));
    console.resize(c.columns, c.rows);
    console.update();
    if (!c.told) {
      EXPECT_EQ(rows_handed_over(), std::vector<int>{}) << "no change, nothing handed over";
      InputRecord record;
      std::uint32_t count = 0;
      ASSERT_TRUE(console.peek_input(IN, &record, 1, count));
      EXPECT_EQ(count, 0u) << "no window size record";
      continue;
    }
    ConsoleBufferInfo info;
    ASSERT_TRUE(console.get_screen_buffer_info(OUT, info));
    EXPECT_EQ(info.window.right, c.columns - 1);
    EXPECT_EQ(info.window.bottom, c.rows - 1);
    EXPECT_EQ(info.size.x, WebConsole::WIDTH) << "the buffer never shrinks";
    EXPECT_EQ(info.size.y, WebConsole::HEIGHT);
    ASSERT_EQ(page.rows.size(), static_cast<std::size_t>(c.rows)) << "every row of the window";
    std::vector<ConsoleCell> cells(static_cast<std::size_t>(c.columns));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Row 20 shows only the 'K' at column 19. The cells beyond the window width are cut off.
      cells[i].ch = static_cast<std::uint8_t>(i == 19 ? 'K' : ' ');
      cells[i].attributes = 7;
    }
    std::string html;
    web_row_html(cells.data(), cells.size(), html);
    EXPECT_EQ(page.rows[20].html, html) << "row 20, cut to the window's width";
    EXPECT_EQ(page.rows.back().row, c.rows - 1);
    // After shrinking, the last row handed over is window row 21, which lacks "corner". At 80 by
    // 25 the last row is 24, which has it.
    EXPECT_EQ(page.rows.back().html.find("corner") != std::string::npos, c.columns == 80);
    rows_handed_over();

    InputRecord record;
    std::uint32_t count = 0;
    // The resize puts a window-size record in the input. It still reports the full buffer size.
    ASSERT_TRUE(console.read_input(IN, &record, 1, count));
    EXPECT_EQ(record.event_type, EVENT_WINDOW_BUFFER_SIZE);
    EXPECT_EQ(record.buffer_size.x, WebConsole::WIDTH);
    EXPECT_EQ(record.buffer_size.y, WebConsole::HEIGHT);
  }
  EXPECT_TRUE(page.queued.empty()) << "a window size record is no key in the trace";
}

TEST_F(WebConsoleTest, WaitsYieldToThePageAfterHandingOverThePicture) {
  struct Case {
    const char* name;
    std::function<void(WebConsole&)> call;
    std::vector<RecordedPage::Wait> waits;
  };
  // IDLE_WAIT_FOREVER goes to the page as -1. 0xFFFFFFFE is clamped to INT32_MAX. Sleep and beep
  // waits are not ended by input, and a beep waits for its full duration.
  const Case cases[] = {
      {"idle wait without a deadline",
       [](WebConsole& c) { c.idle_wait(IDLE_WAIT_FOREVER); },
       {{-1, true, 0}}},
      {"idle wait of 25 ms", [](WebConsole& c) { c.idle_wait(25); }, {{25, true, 0}}},
      {"idle wait of a long time",
       [](WebConsole& c) { c.idle_wait(0xFFFFFFFE); },
       {{INT32_MAX, true, 0}}},
      {"sleep: input does not end it", [](WebConsole& c) { c.sleep(40); }, {{40, false, 0}}},
      {"beep: takes its time", [](WebConsole& c) { c.beep(1000, 250); }, {{250, false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page and console per case, so each case records exactly one wait.
    reset_recorded_page();
    WebConsole fresh;
    c.call(fresh);
    EXPECT_EQ(page.waits, c.waits);
    ASSERT_EQ(page.waits.size(), 1u);
    // Wait's operator== ignores rows_before, so the picture-first rule is checked here on its own:
    // a fresh console hands over all HEIGHT rows before it waits.
    EXPECT_EQ(page.waits[0].rows_before, std::size_t{WebConsole::HEIGHT})
        << "the page had the picture before the wait";
  }
}

TEST_F(WebConsoleTest, AnIdleWaitWithInputPendingOrAWakeDoesNotWait) {
  press(71, "KeyG", 'g');
  console.idle_wait(IDLE_WAIT_FOREVER);
  EXPECT_TRUE(page.waits.empty()) << "a record is pending";

  InputRecord records[2];
  std::uint32_t count = 0;
  ASSERT_TRUE(console.read_input(IN, records, 2, count));
  EXPECT_EQ(count, 1u);
  // After the pending key is read, the wake alone must make the next wait return at once.
  console.idle_wake();
  console.idle_wait(IDLE_WAIT_FOREVER);
  EXPECT_TRUE(page.waits.empty()) << "a wake came since the last wait";
  console.idle_wait(10);
  EXPECT_EQ(page.waits.size(), 1u) << "the wake ended one wait only";
}

TEST_F(WebConsoleTest, ReadingInputWaitsUntilAKeyArrives) {
  int waits_left = 3;
  // The key arrives during the third wait. Each of the three waits must have no deadline and end
  // on input.
  page.during_wait = [&] {
    if (--waits_left == 0) {
      press(72, "KeyH", 'h');
    }
  };
  InputRecord record;
  std::uint32_t count = 0;
  ASSERT_TRUE(console.read_input(IN, &record, 1, count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(record.key.ascii_char, 'h');
  EXPECT_EQ(page.waits, (std::vector<RecordedPage::Wait>(3, {-1, true, 0})));
}

TEST_F(WebConsoleTest, TheBeepSoundsTheAskedTone) {
  console.beep(440, 120);
  EXPECT_EQ(page.tones, (std::vector<RecordedPage::Tone>{{440, 120}}));
}

TEST_F(WebConsoleTest, ClocksFollowThePagesClock) {
  std::int64_t frequency = 0;
  ASSERT_TRUE(console.query_performance_frequency(frequency));
  EXPECT_EQ(frequency, 1'000'000);
  // The counter runs at 1'000'000 per second, so it is now_ms × 1000 truncated: 4'294'968'530'567.
  // The tick count is now_ms modulo 2^32 truncated, which is 1234.
  page.now_ms = 4'294'967'296.0 + 1234.5678; // past 2^32 ms: the tick count wraps
  std::int64_t count = 0;
  ASSERT_TRUE(console.query_performance_counter(count));
  EXPECT_EQ(count, 4'294'968'530'567);
  EXPECT_EQ(console.get_tick_count(), 1234u);
}

TEST_F(WebConsoleTest, KeysAndPastedTextGoIntoTheInputAndTheTrace) {
  // Returns false for the console's own key and true for one the browser keeps, such as F5.
  EXPECT_FALSE(console.key_event({true, 38, "ArrowUp", 0, 0})) << "the console's key";
  EXPECT_TRUE(console.key_event({true, 0x74, "F5", 0, 0})) << "the browser's reload";
  console.paste("ok");
  // One record each for ArrowUp and F5, and two for each pasted character, which makes six.
  // read[2] is 'o' and read[4] is 'k'.
  EXPECT_EQ(page.queued.size(), 6u);

  std::vector<KeyEventRecord> read;
  InputRecord record;
  std::uint32_t count = 0;
  // Peek first, so the loop stops once the input is empty instead of blocking in read_input.
  while (console.peek_input(IN, &record, 1, count) && count == 1) {
    ASSERT_TRUE(console.read_input(IN, &record, 1, count));
    EXPECT_EQ(record.event_type, EVENT_KEY);
    read.push_back(record.key);
  }
  ASSERT_EQ(read.size(), page.queued.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].key_down, page.queued[i].key_down);
    EXPECT_EQ(read[i].virtual_key, page.queued[i].virtual_key);
    EXPECT_EQ(read[i].virtual_scan, page.queued[i].virtual_scan);
    EXPECT_EQ(read[i].ascii_char, page.queued[i].ascii_char);
    EXPECT_EQ(read[i].control_state, page.queued[i].control_state);
  }
  // 38 is 0x26, so the browser key code passes through as the virtual key.
  EXPECT_EQ(read[0].virtual_key, 0x26);
  EXPECT_EQ(read[1].virtual_key, 0x74);
  EXPECT_EQ(read[2].ascii_char, 'o');
  EXPECT_EQ(read[4].ascii_char, 'k');
}

TEST_F(WebConsoleTest, CtrlCIsAKeyOnlyWithoutProcessedInput) {
  const BrowserKey ctrl_c{true, 'C', "KeyC", 'c', BROWSER_CTRL};
  const BrowserKey ctrl_break{true, 0x03, "Pause", 0, BROWSER_CTRL};
  // While processed input is on, Ctrl+C, Ctrl+Break and Ctrl+C's key-up queue nothing.
  console.key_event(ctrl_c);
  console.key_event(ctrl_break);
  console.key_event({false, 'C', "KeyC", 'c', BROWSER_CTRL});
  EXPECT_TRUE(page.queued.empty());

  std::uint32_t mode = 0;
  ASSERT_TRUE(console.get_console_mode(IN, mode));
  ASSERT_TRUE(console.set_console_mode(IN, mode & ~MODE_PROCESSED_INPUT));
  console.key_event(ctrl_c);
  ASSERT_EQ(page.queued.size(), 1u);
  // With processed input off, Ctrl+C becomes an ordinary key carrying character 3.
  EXPECT_EQ(page.queued[0].ascii_char, 3);
}

TEST_F(WebConsoleTest, ThePasteKeysGiveNoRecordOfTheirOwn) {
  // Ctrl+V and Shift+Insert, both down and up, are taken by the console for pasting and give no
  // records.
  EXPECT_TRUE(console.key_event({true, 'V', "KeyV", 'v', BROWSER_CTRL}));
  EXPECT_TRUE(console.key_event({false, 'V', "KeyV", 'v', BROWSER_CTRL}));
  EXPECT_TRUE(console.key_event({true, 0x2D, "Insert", 0, BROWSER_SHIFT}));
  EXPECT_TRUE(page.queued.empty());
  console.key_event({true, 'V', "KeyV", 'v', BROWSER_CTRL | BROWSER_ALT});
  console.key_event({true, 0x2D, "Insert", 0, 0});
  EXPECT_EQ(page.queued.size(), 2u) << "other keys with V or Insert are keys";
}

TEST_F(WebConsoleTest, AHugePasteIsCutAtTheRecordsHeld) {
  const std::string text(20000, 'a');
  console.paste(text);
  // Each pasted character gives two records, so 16384 records hold 8192 of the 20000 characters.
  // The rest are dropped.
  EXPECT_EQ(page.queued.size(), 16384u);
}

TEST_F(WebConsoleTest, StandardInputIsTheConsole) {
  std::uint32_t mode = 0;
  EXPECT_TRUE(console.get_console_mode(console.get_std_handle(StdStream::input), mode));
  EXPECT_TRUE(console.get_console_mode(console.get_std_handle(StdStream::output), mode));
  char byte = 0;
  // Standard input reads 0 bytes. Both standard handles are the console itself, so both accept
  // get_console_mode.
  EXPECT_EQ(console.read_stdin(&byte, 1), 0u);
  EXPECT_EQ(console.map_virtual_key('G', MAP_VK_TO_CHAR), 'G');
}

} // namespace
