// The output side of the web backend: the screen calls answered by the in-memory
// console, and the page brought in line with it. Every call that may change the
// picture marks the page behind, so an update with nothing to do costs nothing.
#include "platform/web/web_console.h"

#include <algorithm>

#include "platform/web/web_page.h"
#include "platform/web/web_row.h"

WebConsole::WebConsole() : memory_(WIDTH, HEIGHT) {}

ConsoleHandle WebConsole::get_std_handle(StdStream which) {
  return memory_.get_std_handle(which);
}

bool WebConsole::get_console_mode(ConsoleHandle handle, std::uint32_t& mode) {
  return memory_.get_console_mode(handle, mode);
}

bool WebConsole::set_console_mode(ConsoleHandle handle, std::uint32_t mode) {
  return memory_.set_console_mode(handle, mode);
}

bool WebConsole::get_screen_buffer_info(ConsoleHandle handle, ConsoleBufferInfo& info) {
  return memory_.get_screen_buffer_info(handle, info);
}

bool WebConsole::set_cursor_position(ConsoleHandle handle, ConsoleCoord cell) {
  page_current_ = false;
  return memory_.set_cursor_position(handle, cell);
}

bool WebConsole::get_cursor_info(ConsoleHandle handle, ConsoleCursorInfo& info) {
  return memory_.get_cursor_info(handle, info);
}

bool WebConsole::set_cursor_info(ConsoleHandle handle, const ConsoleCursorInfo& info) {
  page_current_ = false;
  return memory_.set_cursor_info(handle, info);
}

bool WebConsole::fill_attribute(ConsoleHandle handle, std::uint16_t attributes, std::uint32_t count,
                                ConsoleCoord first, std::uint32_t& written) {
  page_current_ = false;
  return memory_.fill_attribute(handle, attributes, count, first, written);
}

bool WebConsole::fill_character(ConsoleHandle handle, std::uint8_t ch, std::uint32_t count,
                                ConsoleCoord first, std::uint32_t& written) {
  page_current_ = false;
  return memory_.fill_character(handle, ch, count, first, written);
}

bool WebConsole::scroll_buffer(ConsoleHandle handle, const ConsoleRect& source,
                               const ConsoleRect* clip, ConsoleCoord destination,
                               ConsoleCell fill) {
  page_current_ = false;
  return memory_.scroll_buffer(handle, source, clip, destination, fill);
}

bool WebConsole::write_output(ConsoleHandle handle, const ConsoleCell* cells,
                              ConsoleCoord cells_size, ConsoleCoord cells_origin,
                              ConsoleRect& region) {
  page_current_ = false;
  return memory_.write_output(handle, cells, cells_size, cells_origin, region);
}

bool WebConsole::write_characters(ConsoleHandle handle, const std::uint8_t* chars,
                                  std::uint32_t count, std::uint16_t attributes,
                                  ConsoleCoord first) {
  page_current_ = false;
  return memory_.write_characters(handle, chars, count, attributes, first);
}

bool WebConsole::set_window_info(ConsoleHandle handle, bool absolute, const ConsoleRect& window) {
  page_current_ = false;
  return memory_.set_window_info(handle, absolute, window);
}

bool WebConsole::write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                            std::uint32_t& written) {
  return memory_.write_file(handle, bytes, count, written);
}

void WebConsole::update() {
  if (page_current_) {
    return;
  }
  page_current_ = true;
  update_rows();
  const ConsoleRect window = memory_.window();
  const ConsoleCoord cell = memory_.cursor();
  ConsoleCursorInfo info;
  memory_.get_cursor_info(ConsoleModel::OUTPUT_HANDLE, info);
  ShownCursor cursor{cell.y - window.top, cell.x - window.left, info.visible, info.size};
  // A cursor outside the window is not seen.
  cursor.visible = cursor.visible && cell.x >= window.left && cell.x <= window.right &&
                   cell.y >= window.top && cell.y <= window.bottom;
  if (cursor != shown_cursor_) {
    shown_cursor_ = cursor;
    page_cursor(cursor.row, cursor.column, cursor.visible ? 1 : 0, static_cast<int>(cursor.size));
  }
}

void WebConsole::resize(std::int16_t columns, std::int16_t rows) {
  const ConsoleRect window = memory_.window();
  if (columns < 1 || rows < 1 ||
      (window.left == 0 && window.top == 0 && window.right == columns - 1 &&
       window.bottom == rows - 1)) {
    return;
  }
  const std::int16_t width = std::max(columns, memory_.width());
  const std::int16_t height = std::max(rows, memory_.height());
  if (width != memory_.width() || height != memory_.height()) {
    memory_.set_buffer_size(width, height);
  }
  memory_.set_window(
      {0, 0, static_cast<std::int16_t>(columns - 1), static_cast<std::int16_t>(rows - 1)});
  page_current_ = false;
  InputRecord record;
  record.event_type = EVENT_WINDOW_BUFFER_SIZE;
  record.buffer_size = {memory_.width(), memory_.height()};
  memory_.queue_record(record);
}

// The model's record of changed rows says which rows to hand over; a window that moved
// shows other rows in every row element.
void WebConsole::update_rows() {
  const ConsoleRect window = memory_.window();
  const bool every_row = memory_.all_changed() || window != shown_window_;
  shown_window_ = window;
  const int columns = window.right - window.left + 1;
  auto hand_over = [this, &window, columns](std::int16_t y) {
    const ConsoleCell* row = memory_.row_cells(y) + window.left;
    web_row_html(row, static_cast<std::size_t>(columns), html_);
    page_row(y - window.top, html_.data(), static_cast<std::uint32_t>(html_.size()));
  };
  if (every_row) {
    for (std::int16_t y = window.top; y <= window.bottom; ++y) {
      hand_over(y);
    }
  } else {
    for (const ConsoleModel::RowChange& change : memory_.changed_rows()) {
      if (change.y >= window.top && change.y <= window.bottom) {
        hand_over(change.y);
      }
    }
  }
  memory_.clear_changes();
}
