// The output side of the terminal backend: resizes that keep the buffer, the terminal
// brought in line with the console model, raw bytes to output that is not a terminal.
#include <algorithm>
#include <mutex>
#include <unistd.h>

#include "platform/posix/posix_console.h"
#include "platform/posix/terminal_io.h"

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
  if (input_terminal_) {
    InputRecord record;
    record.event_type = EVENT_WINDOW_BUFFER_SIZE;
    record.buffer_size = {memory_.width(), memory_.height()};
    memory_.queue_record(record);
  }
}

// The renderer puts a large update inside a synchronized update itself.
[[gnu::hot]] void PosixConsole::update() {
  if (!output_terminal_ || !renderer_.behind(memory_)) {
    return;
  }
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
    return ModelConsole::write_file(handle, bytes, count, written);
  }
  const bool ok = terminal_write(STDOUT_FILENO, static_cast<const char*>(bytes), count);
  written = ok ? count : 0;
  return ok;
}
