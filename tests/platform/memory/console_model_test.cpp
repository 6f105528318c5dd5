// The console model's record of changes, which the presenters trust to skip every row
// it does not name and every update when nothing changed, and its in-place character
// writes against the cell writes they stand for.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/memory/console_model.h"

namespace {

constexpr ConsoleHandle OUT = ConsoleModel::OUTPUT_HANDLE;

// The changed rows as "y:first-last", in row order.
std::string changes(const ConsoleModel& model) {
  // Sorted by row so the text does not depend on the order changed_rows lists them; one row reads,
  // for example, "3:2-4".
  std::vector<ConsoleModel::RowChange> rows = model.changed_rows();
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  std::string text;
  for (const auto& row : rows) {
    text += (text.empty() ? "" : " ") + std::to_string(row.y) + ":" + std::to_string(row.first) +
            "-" + std::to_string(row.last);
  }
  return text;
}

void write(ConsoleModel& model, std::int16_t x, std::int16_t y, std::int16_t count) {
  const std::vector<ConsoleCell> cells(static_cast<std::size_t>(count), ConsoleCell{'x', 7});
  // The region's right edge is inclusive: 3 cells from x = 2 cover 2 to 4.
  ConsoleRect region{x, y, static_cast<std::int16_t>(x + count - 1), y};
  model.write_output(OUT, cells.data(), {count, 1}, {0, 0}, region);
}

TEST(ConsoleModelChanges, EachCallRecordsTheRowsAndCellsItChanged) {
  struct Case {
    const char* name;
    std::function<void(ConsoleModel&)> act;
    std::string rows;
    bool moved;
    bool all;
  };
  std::uint32_t written = 0;
  // Each case runs on a fresh 10 by 6 model. A fill of 15 from {7, 2} takes 3 cells on row 2 (7 to
  // 9), all 10 on row 3, and 2 on row 4 (0 to 1). A write at x = 8 of 5 cells is clipped to 8 to
  // 9, and one at y = 6 is below the 6 rows, so it records nothing.
  const Case cases[] = {
      {"cell write", [](ConsoleModel& m) { write(m, 2, 3, 3); }, "3:2-4", false, false},
      {"two writes widen one row's span",
       [](ConsoleModel& m) {
         write(m, 5, 1, 2);
         write(m, 1, 1, 1);
       },
       "1:1-6", false, false},
      {"write clipped at the right edge", [](ConsoleModel& m) { write(m, 8, 0, 5); }, "0:8-9",
       false, false},
      {"write outside the buffer", [](ConsoleModel& m) { write(m, 0, 6, 2); }, "", false, false},
      {"characters in place",
       [](ConsoleModel& m) {
         const std::uint8_t text[] = {'a', 'b'};
         m.write_characters(OUT, text, 2, 7, {4, 2});
       },
       "2:4-5", false, false},
      {"fill across rows",
       [&](ConsoleModel& m) {
         m.fill_character(OUT, '-', 15, {7, 2}, written);
       },
       "2:7-9 3:0-9 4:0-1", false, false},
      {"attribute fill",
       [&](ConsoleModel& m) {
         m.fill_attribute(OUT, 0x1F, 2, {0, 5}, written);
       },
       "5:0-1", false, false},
      {"part of the buffer scrolled",
       [](ConsoleModel& m) {
         // Moving rows 2 to 4 up to row 1 changes the destination rows 1 to 3 and the vacated row
         // 4, all over columns 2 to 5, and marks rows as moved.
         m.scroll_buffer(OUT, {2, 2, 5, 4}, nullptr, {2, 1}, ConsoleCell{' ', 7});
       },
       "1:2-5 2:2-5 3:2-5 4:2-5", true, false},
      {"whole buffer scrolled",
       [](ConsoleModel& m) {
         // A scroll over the whole buffer marks everything changed rather than listing rows.
         m.scroll_buffer(OUT, {0, 1, 9, 5}, nullptr, {0, 0}, ConsoleCell{' ', 7});
       },
       "", true, true},
      {"cursor, its shape and the window",
       [](ConsoleModel& m) {
         m.set_cursor_position(OUT, {3, 3});
         m.set_cursor_info(OUT, {25, false});
         m.set_window_info(OUT, true, {0, 1, 9, 4});
       },
       "", false, false},
      {"cells made unknown", [](ConsoleModel& m) { m.set_cells_unknown(); }, "", false, true},
      {"buffer resized", [](ConsoleModel& m) { m.set_buffer_size(12, 6); }, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleModel model(10, 6);
    EXPECT_TRUE(model.all_changed()); // a fresh model: nothing is known to be shown yet
    model.clear_changes();
    c.act(model);
    // When everything is marked changed, no per-row list is expected.
    EXPECT_EQ(changes(model), c.all ? "" : c.rows);
    EXPECT_EQ(model.rows_moved(), c.moved);
    EXPECT_EQ(model.all_changed(), c.all);
    model.clear_changes();
    EXPECT_EQ(changes(model), "");
    EXPECT_FALSE(model.rows_moved());
    EXPECT_FALSE(model.all_changed());
  }
}

TEST(ConsoleModelChanges, ARowChangedAgainAfterClearingIsRecordedAfresh) {
  ConsoleModel model(10, 6);
  model.clear_changes();
  write(model, 0, 2, 4);
  model.clear_changes();
  // The span of the earlier write was cleared, so only the new cell counts: 6-6, not 0-6.
  write(model, 6, 2, 1);
  EXPECT_EQ(changes(model), "2:6-6");
}

// Whether anything a reader shows differs since clear_changes: what a presenter asks
// before it does any work, so a change missed here never reaches the screen.
TEST(ConsoleModelChanges, ChangedCoversTheWindowAndTheCursor) {
  struct Case {
    const char* name;
    std::function<void(ConsoleModel&)> act;
    bool changed;
  };
  std::uint32_t written = 0;
  // Changed compares against the state at clear_changes and not against the calls made: a cursor
  // set where it already stands, or moved and moved back, is no change. So is a position outside
  // the 10-column buffer.
  const Case cases[] = {
      {"nothing", [](ConsoleModel&) {}, false},
      {"cell write", [](ConsoleModel& m) { write(m, 2, 3, 3); }, true},
      {"attribute fill",
       [&](ConsoleModel& m) {
         m.fill_attribute(OUT, 0x1F, 2, {0, 5}, written);
       },
       true},
      {"cursor moved",
       [](ConsoleModel& m) {
         m.set_cursor_position(OUT, {3, 3});
       },
       true},
      {"cursor set where it stands",
       [](ConsoleModel& m) {
         m.set_cursor_position(OUT, {0, 0});
       },
       false},
      {"cursor moved and moved back",
       [](ConsoleModel& m) {
         m.set_cursor_position(OUT, {3, 3});
         m.set_cursor_position(OUT, {0, 0});
       },
       false},
      {"cursor set outside the buffer",
       [](ConsoleModel& m) {
         m.set_cursor_position(OUT, {20, 0});
       },
       false},
      {"cursor hidden",
       [](ConsoleModel& m) {
         m.set_cursor_info(OUT, {25, false});
       },
       true},
      {"cursor size",
       [](ConsoleModel& m) {
         m.set_cursor_info(OUT, {100, true});
       },
       true},
      {"cursor placed at set-up",
       [](ConsoleModel& m) {
         // The setup setters count as changes, just like the handle calls.
         m.set_cursor({1, 1});
       },
       true},
      {"cursor hidden at set-up", [](ConsoleModel& m) { m.set_cursor_visible(false); }, true},
      {"window moved",
       [](ConsoleModel& m) {
         m.set_window_info(OUT, true, {0, 1, 9, 4});
       },
       true},
      {"window placed at set-up",
       [](ConsoleModel& m) {
         m.set_window({0, 0, 4, 4});
       },
       true},
      {"buffer resized", [](ConsoleModel& m) { m.set_buffer_size(12, 6); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleModel model(10, 6);
    EXPECT_TRUE(model.changed()); // a fresh model has not been shown
    model.clear_changes();
    c.act(model);
    EXPECT_EQ(model.changed(), c.changed);
    model.clear_changes();
    EXPECT_FALSE(model.changed());
  }
}

TEST(ConsoleModelCharacters, WriteTheCellsACellWriteOfThemWould) {
  struct Case {
    ConsoleCoord first;
    std::uint32_t count;
  };
  // Positions cover starts left of the buffer, right of it, below it, ones that run over the right
  // edge, and a count of 0; for each, the result and all 60 cells must match the equivalent cell
  // write with attribute 0x2E.
  const Case cases[] = {{{0, 0}, 4},  {{7, 1}, 6}, {{-2, 2}, 5}, {{9, 5}, 1},
                        {{10, 0}, 1}, {{0, 6}, 2}, {{-3, 0}, 2}, {{3, 3}, 0}};
  const std::uint8_t text[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "at (" << c.first.x << ", " << c.first.y << "), " << c.count << " characters");
    ConsoleModel by_characters(10, 6);
    ConsoleModel by_cells(10, 6);
    std::vector<ConsoleCell> cells;
    for (std::uint32_t i = 0; i < c.count; ++i) {
      cells.push_back({text[i], 0x2E});
    }
    // The same one-row region the characters would cover, with an inclusive right edge.
    ConsoleRect region{c.first.x, c.first.y,
                       static_cast<std::int16_t>(c.first.x + static_cast<int>(c.count) - 1),
                       c.first.y};
    const bool expected = by_cells.write_output(
        OUT, cells.data(), {static_cast<std::int16_t>(c.count), 1}, {0, 0}, region);
    EXPECT_EQ(by_characters.write_characters(OUT, text, c.count, 0x2E, c.first), expected);
    for (std::int16_t y = 0; y < 6; ++y) {
      for (std::int16_t x = 0; x < 10; ++x) {
        ASSERT_EQ(by_characters.cell(x, y), by_cells.cell(x, y)) << "cell " << x << ", " << y;
      }
    }
  }
  ConsoleModel redirected(10, 6);
  redirected.set_output_redirected(true);
  // Output is redirected, so the character write returns false.
  EXPECT_FALSE(redirected.write_characters(OUT, text, 2, 7, {0, 0}));
}

// Records read are dropped from the queue's front now and then while others wait
// behind them: every record still comes out once, in the order it was queued, however
// the reads are cut.
TEST(ConsoleModelInput, RecordsComeOutInOrderWhileTheQueueNeverRunsEmpty) {
  ConsoleModel model(10, 6);
  constexpr ConsoleHandle IN = ConsoleModel::INPUT_HANDLE;
  std::uint16_t queued = 0;
  std::uint16_t expected = 0;
  const auto queue = [&](int count) {
    for (int i = 0; i < count; ++i) {
      InputRecord record;
      record.event_type = EVENT_KEY;
      // repeat_count serves as a serial number, so the order of the records can be checked.
      record.key.repeat_count = queued++;
      model.queue_record(record);
    }
  };
  queue(3);
  // The queue starts with 3 and gains 2 before each read of at most 5; tracing the lengths, at
  // least 2 records are always pending, so every read takes its full length.
  for (const std::uint32_t length : {1u, 2u, 1u, 3u, 1u, 1u, 4u, 2u, 1u, 5u, 1u, 2u}) {
    queue(2);
    InputRecord peeked[8];
    InputRecord read[8];
    std::uint32_t peek_count = 0;
    std::uint32_t read_count = 0;
    ASSERT_TRUE(model.peek_input(IN, peeked, length, peek_count));
    // Peek must leave the records in place: the read that follows returns the same ones.
    ASSERT_TRUE(model.read_input(IN, read, length, read_count));
    ASSERT_EQ(peek_count, read_count);
    for (std::uint32_t i = 0; i < read_count; ++i) {
      EXPECT_EQ(peeked[i].key.repeat_count, expected);
      EXPECT_EQ(read[i].key.repeat_count, expected++);
    }
    EXPECT_EQ(model.pending_records(), std::size_t{queued} - expected);
  }
  InputRecord rest[32];
  std::uint32_t count = 0;
  // Takes the 3 records left after the last round.
  ASSERT_TRUE(model.read_input(IN, rest, 32, count));
  for (std::uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(rest[i].key.repeat_count, expected++);
  }
  EXPECT_EQ(expected, queued);
  EXPECT_EQ(model.pending_records(), 0u);
}

} // namespace
