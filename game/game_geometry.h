// The shape of the field and of the board drawn from it: two sizes, and the cell
// counts and screen extents computed from them.
#pragma once

#include <cstdint>

// Ten barrier rows of twenty cells.
constexpr int FIELD_ROWS = 10;
constexpr int ROW_CELLS = 20;
// The field's cells in one run, row 1 (the top) first; cell 0 is unused.
constexpr int GRID_CELLS = FIELD_ROWS * ROW_CELLS + 1;
// The cells of every row above the bottom one: the bottom row starts after them.
constexpr int BOTTOM_ROW_START = (FIELD_ROWS - 1) * ROW_CELLS;

// Field column c is drawn in screen column FIELD_LEFT + c, after that many blanks.
constexpr int FIELD_LEFT = 10;
// The first barrier row is drawn on this screen row, each row below it two rows lower
// (the free row between two barrier rows).
constexpr int BOARD_TOP_ROW = 2;
// The board's extent: the cursor after a row's cells stands one column to its right
// (on a narrower screen it wraps to the next row), and after the last row's two
// newlines on the row below the player's.
constexpr std::int32_t BOARD_COLUMNS = FIELD_LEFT + ROW_CELLS + 1;
constexpr std::int32_t BOARD_ROWS = BOARD_TOP_ROW + 2 * FIELD_ROWS;
