// A console held in memory: a screen buffer of cells, a window into it, a cursor and
// its visibility, the text attribute, the handles' modes and the queue of input
// records, with the screen calls of the platform interface answered on them as a real
// console answers them. The model-backed consoles (the terminal's, the page's) keep
// their truth in one; the scripted test console is built on one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console_platform.h"

class ConsoleModel {
public:
  static constexpr ConsoleHandle INPUT_HANDLE = 0x10;
  static constexpr ConsoleHandle OUTPUT_HANDLE = 0x20;

  // A buffer of width by height cells, all spaces in attribute 7, the window showing
  // all of it, the cursor visible at (0, 0).
  ConsoleModel(std::int16_t width, std::int16_t height);

  // --- Set-up ----------------------------------------------------------------
  // Resizes the buffer, keeping the cells that still fit; the window is clipped to it.
  void set_buffer_size(std::int16_t width, std::int16_t height);
  void set_window(ConsoleRect window);
  void set_output_redirected(bool redirected); // output not a console: raw bytes only
  void set_input_redirected(bool redirected);  // input not a console: read_stdin only
  void set_attribute(std::uint16_t attributes);
  void set_cursor(ConsoleCoord cell);
  void set_cursor_visible(bool visible);

  // --- Input records -----------------------------------------------------------
  void queue_record(const InputRecord& record);
  std::size_t pending_records() const;

  // --- Observation -----------------------------------------------------------
  std::int16_t width() const;
  std::int16_t height() const;
  ConsoleRect window() const;
  ConsoleCoord cursor() const;
  bool cursor_visible() const;
  std::uint16_t attribute() const;
  bool input_redirected() const;
  ConsoleCell cell(std::int16_t x, std::int16_t y) const;
  // Whether the cell has been written or filled since set_cells_unknown (a scroll moves
  // the flags with the cells and makes the cells it fills known): a presenter never
  // blanks cells of a real terminal that the program has not touched. Every
  // cell is known on a fresh console.
  bool cell_known(std::int16_t x, std::int16_t y) const;
  void set_cells_unknown();
  // The width() cells of buffer row y (0 to height() - 1), and their known flags, or
  // nullptr for the flags when every cell is known: for readers that scan whole rows.
  const ConsoleCell* row_cells(std::int16_t y) const;
  const std::uint8_t* row_known(std::int16_t y) const;
  // A buffer row's characters, trailing spaces kept.
  std::string row_text(std::int16_t y) const;
  // Row (1-based) of the window, trailing spaces removed.
  std::string window_row(int row) const;
  // Every window row, trailing spaces removed.
  std::vector<std::string> window_lines() const;

  // --- Changes -----------------------------------------------------------------
  // What changed since clear_changes, so that a reader keeping a copy of the screen
  // looks only at that: the buffer rows whose cells were written, filled or moved, with
  // the first and last cell changed in each; whether rows moved (a scroll); whether
  // every row may have changed (a fresh model, a new buffer size, the whole buffer
  // scrolled, cells made unknown); and whether anything a reader shows differs at all,
  // the window and the cursor included.
  struct RowChange {
    std::int16_t y;
    std::int16_t first;
    std::int16_t last;
  };
  // Each changed row once, in the order it first changed; incomplete while
  // all_changed() holds.
  const std::vector<RowChange>& changed_rows() const { return changes_; }
  bool rows_moved() const { return rows_moved_; }
  bool all_changed() const { return all_changed_; }
  // Rows changed, or the window, the cursor's cell, its visibility or its size differs
  // from what it was at clear_changes (moved and moved back is no change): false means
  // a reader that showed the console then shows it now.
  bool changed() const;
  void clear_changes();

  // --- The platform calls answered on the model ----------------------------------
  // Each behaves as the ConsolePlatform call of the same name on a real console.
  ConsoleHandle get_std_handle(StdStream which);
  bool get_console_mode(ConsoleHandle handle, std::uint32_t& mode);
  bool set_console_mode(ConsoleHandle handle, std::uint32_t mode);
  bool get_screen_buffer_info(ConsoleHandle handle, ConsoleBufferInfo& info);
  bool set_cursor_position(ConsoleHandle handle, ConsoleCoord cell);
  bool get_cursor_info(ConsoleHandle handle, ConsoleCursorInfo& info);
  bool set_cursor_info(ConsoleHandle handle, const ConsoleCursorInfo& info);
  bool fill_attribute(ConsoleHandle handle, std::uint16_t attributes, std::uint32_t count,
                      ConsoleCoord first, std::uint32_t& written);
  bool fill_character(ConsoleHandle handle, std::uint8_t ch, std::uint32_t count,
                      ConsoleCoord first, std::uint32_t& written);
  bool scroll_buffer(ConsoleHandle handle, const ConsoleRect& source, const ConsoleRect* clip,
                     ConsoleCoord destination, ConsoleCell fill);
  bool write_output(ConsoleHandle handle, const ConsoleCell* cells, ConsoleCoord cells_size,
                    ConsoleCoord cells_origin, ConsoleRect& region);
  // Straight into the row's cells, with no block of cells built first.
  bool write_characters(ConsoleHandle handle, const std::uint8_t* chars, std::uint32_t count,
                        std::uint16_t attributes, ConsoleCoord first);
  bool set_window_info(ConsoleHandle handle, bool absolute, const ConsoleRect& window);
  // Raw bytes to the output handle are accepted and dropped: on a console they would
  // only pass through its own text processing, which nothing here relies on.
  bool write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                  std::uint32_t& written);
  bool peek_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count);
  // Takes up to length records; with none queued it returns at once with count 0.
  bool read_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count);

private:
  bool is_console_input(ConsoleHandle handle) const;
  bool is_console_output(ConsoleHandle handle) const;
  bool in_buffer(ConsoleCoord cell) const;
  // Cell (x, y) of the buffer, through the ring of rows; a comparison, not a division,
  // since both the base and the row are below the height.
  std::size_t index(int x, int y) const {
    const int ring_row = row_base_ + y < height_ ? row_base_ + y : row_base_ + y - height_;
    return static_cast<std::size_t>(ring_row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  ConsoleCell& at(int x, int y) { return cells_[index(x, y)]; }
  const ConsoleCell& at(int x, int y) const { return cells_[index(x, y)]; }
  // Cells x_first to x_last of row y were written or filled: known now, and changed.
  void mark_written(int y, int x_first, int x_last);
  void mark_changed(int y, int x_first, int x_last);
  // Gives the cells from x_first to x_last of row y the known flags given.
  void copy_known(int y, int x_first, int x_last, const std::uint8_t* flags);
  void set_cells(int y, int x_first, int x_last, ConsoleCell fill);
  std::uint32_t fill_run(ConsoleCoord first, std::uint32_t count, bool characters,
                         ConsoleCell value);
  bool scroll_whole_rows(const ConsoleRect& moved, int dy, ConsoleCell fill);

  // The screen buffer is a ring of rows: buffer row y is stored at ring row
  // (row_base_ + y) % height_, so scrolling the whole buffer only moves row_base_.
  std::int16_t width_;
  std::int16_t height_;
  int row_base_ = 0;
  std::vector<ConsoleCell> cells_;
  std::vector<std::uint8_t> known_;
  std::vector<std::uint8_t> scratch_known_;
  std::size_t unknown_cells_ = 0;
  std::vector<ConsoleCell> scratch_; // a moved rectangle's copy, kept to avoid allocations

  // The changed rows, and where each buffer row stands among them (-1: unchanged), so
  // that recording and clearing cost what changed.
  std::vector<RowChange> changes_;
  std::vector<int> change_index_;
  bool rows_moved_ = false;
  bool all_changed_ = true;
  // The window and cursor at clear_changes, for changed().
  ConsoleRect cleared_window_;
  ConsoleCoord cleared_cursor_;
  ConsoleCursorInfo cleared_cursor_info_;

  ConsoleRect window_;
  ConsoleCoord cursor_;
  ConsoleCursorInfo cursor_info_;
  std::uint16_t attribute_ = 7;
  std::uint32_t input_mode_;
  std::uint32_t output_mode_;
  bool output_redirected_ = false;
  bool input_redirected_ = false;

  // The input queue: the records from first_record_ on are pending, the ones before it
  // have been read and wait to be dropped.
  std::vector<InputRecord> records_;
  std::size_t first_record_ = 0;
};
