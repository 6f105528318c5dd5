// The output side of the terminal backend. The handle, mode and screen calls are
// answered by the in-memory console; the terminal catches up at the next update.
// Every call that may change the picture marks it changed, so updates with nothing
// to do cost nothing.
#include <algorithm>
#include <mutex>
#include <unistd.h>

#include "platform/posix/posix_console.h"
#include "platform/posix/terminal_io.h"

ConsoleHandle PosixConsole::get_std_handle(StdStream which) {
  return memory_.get_std_handle(which);
}

bool PosixConsole::get_console_mode(ConsoleHandle handle, std::uint32_t& mode) {
  return memory_.get_console_mode(handle, mode);
}

bool PosixConsole::set_console_mode(ConsoleHandle handle, std::uint32_t mode) {
  return memory_.set_console_mode(handle, mode);
}

bool PosixConsole::get_screen_buffer_info(ConsoleHandle handle, ConsoleBufferInfo& info) {
  return memory_.get_screen_buffer_info(handle, info);
}

bool PosixConsole::set_cursor_position(ConsoleHandle handle, ConsoleCoord cell) {
  screen_changed_ = true;
  return memory_.set_cursor_position(handle, cell);
}

bool PosixConsole::get_cursor_info(ConsoleHandle handle, ConsoleCursorInfo& info) {
  return memory_.get_cursor_info(handle, info);
}

bool PosixConsole::set_cursor_info(ConsoleHandle handle, const ConsoleCursorInfo& info) {
  screen_changed_ = true;
  return memory_.set_cursor_info(handle, info);
}

bool PosixConsole::fill_attribute(ConsoleHandle handle, std::uint16_t attributes,
                                  std::uint32_t count, ConsoleCoord first, std::uint32_t& written) {
  screen_changed_ = true;
  return memory_.fill_attribute(handle, attributes, count, first, written);
}

bool PosixConsole::fill_character(ConsoleHandle handle, std::uint8_t ch, std::uint32_t count,
                                  ConsoleCoord first, std::uint32_t& written) {
  screen_changed_ = true;
  return memory_.fill_character(handle, ch, count, first, written);
}

bool PosixConsole::scroll_buffer(ConsoleHandle handle, const ConsoleRect& source,
                                 const ConsoleRect* clip, ConsoleCoord destination,
                                 ConsoleCell fill) {
  screen_changed_ = true;
  return memory_.scroll_buffer(handle, source, clip, destination, fill);
}

bool PosixConsole::write_output(ConsoleHandle handle, const ConsoleCell* cells,
                                ConsoleCoord cells_size, ConsoleCoord cells_origin,
                                ConsoleRect& region) {
  screen_changed_ = true;
  return memory_.write_output(handle, cells, cells_size, cells_origin, region);
}

bool PosixConsole::write_characters(ConsoleHandle handle, const std::uint8_t* chars,
                                    std::uint32_t count, std::uint16_t attributes,
                                    ConsoleCoord first) {
  screen_changed_ = true;
  return memory_.write_characters(handle, chars, count, attributes, first);
}

bool PosixConsole::set_window_info(ConsoleHandle handle, bool absolute, const ConsoleRect& window) {
  screen_changed_ = true;
  return memory_.set_window_info(handle, absolute, window);
}

// The buffer keeps what a smaller window no longer shows, as a console's buffer does,
// so a window grown back shows the picture again; the window stays at its top-left.
//
// The terminal is painted again after every resize signal, also when its size is
// the console's window by the time it is read: it may have been shrunk and grown back
// meanwhile, and a terminal drops or moves what a smaller screen could not hold.
void PosixConsole::apply_resize() {
  TerminalSize size;
  const ConsoleRect window = memory_.window();
  if (!output_terminal_ || !terminal_size(STDOUT_FILENO, size)) {
    return;
  }
  renderer_.invalidate();
  screen_changed_ = true;
  if (window.left == 0 && window.top == 0 && size.width == window.right + 1 &&
      size.height == window.bottom + 1) {
    return;
  }
  const auto width = std::max(size.width, memory_.width());
  const auto height = std::max(size.height, memory_.height());
  if (width != memory_.width() || height != memory_.height()) {
    memory_.set_buffer_size(width, height);
  }
  memory_.set_window({0, 0, static_cast<std::int16_t>(size.width - 1),
                      static_cast<std::int16_t>(size.height - 1)});
  renderer_.resize(size.width, size.height);
  terminal_set_leave_bytes(leave_bytes(size.height));
  screen_changed_ = true;
  if (input_terminal_) {
    InputRecord record;
    record.event_type = EVENT_WINDOW_BUFFER_SIZE;
    record.buffer_size = {memory_.width(), memory_.height()};
    memory_.queue_record(record);
  }
}

// The renderer puts a large update inside a synchronized update itself.
void PosixConsole::update() {
  if (!output_terminal_ || !screen_changed_) {
    return;
  }
  screen_changed_ = false;
  update_bytes_.clear();
  renderer_.update(memory_, update_bytes_);
  if (update_bytes_.empty()) {
    return;
  }
  const std::lock_guard guard(terminal_lock());
  if (!terminal_released()) {
    terminal_write(STDOUT_FILENO, update_bytes_);
  }
}

bool PosixConsole::write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                              std::uint32_t& written) {
  if (output_terminal_ || handle != ConsoleModel::OUTPUT_HANDLE) {
    return memory_.write_file(handle, bytes, count, written);
  }
  const bool ok = terminal_write(STDOUT_FILENO, static_cast<const char*>(bytes), count);
  written = ok ? count : 0;
  return ok;
}
