// Cursor placement with its validation, visibility and the position queries.
#include "console/console_screen.h"
#include "runtime/rt_context.h"

namespace {

// The cursor's buffer cell, (0, 0) when it cannot be read.
[[gnu::hot]] ConsoleCoord buffer_cursor(ConsoleHandle handle) {
  ConsoleBufferInfo info{};
  if (!platform().get_screen_buffer_info(handle, info)) {
    return ConsoleCoord{};
  }
  return info.cursor;
}

// Packs the 1-based column into bits 0-7 and the row into bits 8-15, each cut to 8 bits, plus the
// visible flag; row 3, column 10, visible gives 0x030A with CURSOR_STATE_VISIBLE set.
std::uint32_t pack_cursor_state(std::int32_t row, std::int32_t column, bool visible) {
  return (static_cast<std::uint32_t>(column) & 0xFF) |
         ((static_cast<std::uint32_t>(row) & 0xFF) << 8) | (visible ? CURSOR_STATE_VISIBLE : 0);
}

} // namespace

[[gnu::hot]] std::uint32_t console_locate(std::int32_t row, std::int32_t column,
                                          std::int32_t cursor, std::int32_t /*cursor_start*/,
                                          std::int32_t /*cursor_stop*/) {
  std::uint32_t state = 0;
  if (console_locate_strict(row, column, cursor, &state) != RT_OK) {
    // Stay where the cursor is, but still honour the visibility request; the strict
    // form stores error 0 first, so the bad position leaves no error behind.
    console_locate_strict(0, 0, cursor, &state);
  }
  return state;
}

[[gnu::hot]] std::int32_t console_locate_strict(std::int32_t row, std::int32_t column,
                                                std::int32_t cursor, std::uint32_t* state) {
  // The error is cleared first so that a call that succeeds leaves RT_OK behind.
  rt_set_error(RT_OK);
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t width = 0;
  console_view_rows(&first, &last);
  console_get_size(&width, nullptr);
  // Zero means keep the current row or column and is always accepted; other values must lie in the
  // 1-based view rows and in 1 to width, so with view rows 1 to 25 and width 80, row 26 or column
  // 81 fails.
  const bool row_bad = row != 0 && (row < first || row > last);
  const bool column_bad = column != 0 && (column < 1 || column > width);
  if (row_bad || column_bad) {
    if (state != nullptr) {
      *state = 0;
    }
    return rt_set_error(RT_ERROR_ARGUMENT);
  }
  // The device starts only after validation, so a rejected position starts nothing.
  console_init_device();
  const std::uint32_t placed = console_place_cursor(row, column, cursor);
  // The 0-based print column follows an explicit column so zone counting resumes there; a zero
  // column leaves it unchanged.
  if (column != 0) {
    console_screen.print_column = column - 1;
  }
  if (state != nullptr) {
    *state = placed;
  }
  return RT_OK;
}

std::uint32_t console_place_cursor(std::int32_t row, std::int32_t column, std::int32_t cursor) {
  // A zero or negative coordinate takes the cursor's current 1-based position instead.
  if (column <= 0) {
    column = console_current_column();
  }
  if (row <= 0) {
    row = console_current_row();
  }
  const ConsoleHandle output = console_get_handle(CONSOLE_HANDLE_OUTPUT);
  ConsoleCursorInfo info{};
  // A failed cursor query reports the cursor as hidden in the packed state.
  const bool visible = platform().get_cursor_info(output, info) && info.visible;
  // The state is packed from the 1-based position, before it is turned into buffer coordinates for
  // the move.
  const std::uint32_t state = pack_cursor_state(row, column, visible);
  console_to_buffer(&column, &row, nullptr, nullptr);
  console_set_cursor(output, row, column, cursor);
  return state;
}

[[gnu::hot]] void console_set_cursor(ConsoleHandle handle, std::int32_t row, std::int32_t column,
                                     std::int32_t visibility) {
  // A negative row or column keeps that coordinate, and the buffer cursor is read only when one of
  // them needs it.
  if (column < 0 || row < 0) {
    const ConsoleCoord current = buffer_cursor(handle);
    if (column < 0) {
      column = current.x;
    }
    if (row < 0) {
      row = current.y;
    }
  }
  // A negative visibility leaves the cursor's visibility as it is.
  if (visibility >= 0) {
    // Only the visible flag changes; the cursor keeps the size it was read with.
    ConsoleCursorInfo info{};
    platform().get_cursor_info(console_get_handle(CONSOLE_HANDLE_OUTPUT), info);
    info.visible = visibility != 0;
    platform().set_cursor_info(handle, info);
  }
  // Any explicit placement settles an owed line feed.
  console_screen.pending_wrap = false;
  platform().set_cursor_position(
      handle, ConsoleCoord{static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)});
}

std::int32_t console_current_row() {
  std::int32_t row = buffer_cursor(console_get_handle(CONSOLE_HANDLE_OUTPUT)).y;
  console_from_buffer(nullptr, &row, nullptr, nullptr);
  return row;
}

std::int32_t console_current_column() {
  std::int32_t column = buffer_cursor(console_get_handle(CONSOLE_HANDLE_OUTPUT)).x;
  console_from_buffer(&column, nullptr, nullptr, nullptr);
  return column;
}

// When the read fails this reports 0 for both, while console_current_row and
// console_current_column convert the fallback cell (0, 0) to screen coordinates.
[[gnu::hot]] void console_get_cursor(std::int32_t* column, std::int32_t* row) {
  ConsoleBufferInfo info{};
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (platform().get_screen_buffer_info(console_get_handle(CONSOLE_HANDLE_OUTPUT), info)) {
    x = info.cursor.x;
    y = info.cursor.y;
    console_from_buffer(&x, &y, nullptr, nullptr);
  }
  // Either pointer may be null to skip that coordinate.
  if (column != nullptr) {
    *column = x;
  }
  if (row != nullptr) {
    *row = y;
  }
}
