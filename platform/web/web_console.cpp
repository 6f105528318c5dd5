// The presenter of the web backend: the page brought in line with the console model.
// An update with nothing changed since the last costs nothing.
#include "platform/web/web_console.h"

#include <algorithm>

#include "platform/web/web_page.h"
#include "platform/web/web_row.h"

WebConsole::WebConsole() : ModelConsole(WIDTH, HEIGHT) {}

void WebConsole::update() {
  if (!memory_.changed()) {
    return;
  }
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
