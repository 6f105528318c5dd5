// The platform calls of a console whose truth is the console model.
#include "platform/memory/model_console.h"

#include "platform/us_keyboard.h"

// ModelConsole answers the platform calls on the ConsoleModel it holds in memory_, which stays the
// truth that a backend's presenter later shows. Screen, mode and output calls forward to the model
// unchanged. The input calls add the backend's hooks: peek_input pumps the input source first and
// calls update when it finds nothing. read_input loops through pump, update and wait_for_input
// until a record is pending. processed_input and control_event let a backend tell Ctrl+C and Break
// apart from ordinary keys.
ModelConsole::ModelConsole(std::int16_t width, std::int16_t height) : memory_(width, height) {}

ConsoleHandle ModelConsole::get_std_handle(StdStream which) {
  return memory_.get_std_handle(which);
}

[[gnu::hot]] bool ModelConsole::get_console_mode(ConsoleHandle handle, std::uint32_t& mode) {
  return memory_.get_console_mode(handle, mode);
}

bool ModelConsole::set_console_mode(ConsoleHandle handle, std::uint32_t mode) {
  return memory_.set_console_mode(handle, mode);
}

[[gnu::hot]] bool ModelConsole::get_screen_buffer_info(ConsoleHandle handle,
                                                       ConsoleBufferInfo& info) {
  return memory_.get_screen_buffer_info(handle, info);
}

[[gnu::hot]] bool ModelConsole::set_cursor_position(ConsoleHandle handle, ConsoleCoord cell) {
  return memory_.set_cursor_position(handle, cell);
}

[[gnu::hot]] bool ModelConsole::get_cursor_info(ConsoleHandle handle, ConsoleCursorInfo& info) {
  return memory_.get_cursor_info(handle, info);
}

[[gnu::hot]] bool ModelConsole::set_cursor_info(ConsoleHandle handle,
                                                const ConsoleCursorInfo& info) {
  return memory_.set_cursor_info(handle, info);
}

bool ModelConsole::fill_attribute(ConsoleHandle handle, std::uint16_t attributes,
                                  std::uint32_t count, ConsoleCoord first, std::uint32_t& written) {
  return memory_.fill_attribute(handle, attributes, count, first, written);
}

bool ModelConsole::fill_character(ConsoleHandle handle, std::uint8_t ch, std::uint32_t count,
                                  ConsoleCoord first, std::uint32_t& written) {
  return memory_.fill_character(handle, ch, count, first, written);
}

bool ModelConsole::scroll_buffer(ConsoleHandle handle, const ConsoleRect& source,
                                 const ConsoleRect* clip, ConsoleCoord destination,
                                 ConsoleCell fill) {
  return memory_.scroll_buffer(handle, source, clip, destination, fill);
}

bool ModelConsole::write_output(ConsoleHandle handle, const ConsoleCell* cells,
                                ConsoleCoord cells_size, ConsoleCoord cells_origin,
                                ConsoleRect& region) {
  return memory_.write_output(handle, cells, cells_size, cells_origin, region);
}

[[gnu::hot]] bool ModelConsole::write_characters(ConsoleHandle handle, const std::uint8_t* chars,
                                                 std::uint32_t count, std::uint16_t attributes,
                                                 ConsoleCoord first) {
  return memory_.write_characters(handle, chars, count, attributes, first);
}

bool ModelConsole::set_window_info(ConsoleHandle handle, bool absolute, const ConsoleRect& window) {
  return memory_.set_window_info(handle, absolute, window);
}

bool ModelConsole::write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                              std::uint32_t& written) {
  return memory_.write_file(handle, bytes, count, written);
}

[[gnu::hot]] bool ModelConsole::peek_input(ConsoleHandle handle, InputRecord* records,
                                           std::uint32_t length, std::uint32_t& count) {
  // Pumping first lets the peek see records the source holds but has not yet moved into the model.
  pump();
  const bool ok = memory_.peek_input(handle, records, length, count);
  // A peek that finds records leaves the presenter behind, since the program will read and may
  // draw again before it waits. A failed peek also triggers an update.
  if (!ok || count == 0) {
    update();
  }
  return ok;
}

[[gnu::hot]] bool ModelConsole::read_input(ConsoleHandle handle, InputRecord* records,
                                           std::uint32_t length, std::uint32_t& count) {
  // Redirected input has no record source, so without this early failure the loop below would wait
  // for ever.
  if (memory_.input_redirected()) {
    count = 0;
    return false;
  }
  // Records already held are read as they are: the terminal is looked at again once
  // they have been taken, as the runtime peeks before every read.
  for (;;) {
    // The source is pumped only when the model's queue is empty, so records already queued are
    // returned before any new ones.
    if (memory_.pending_records() == 0) {
      pump();
    }
    if (memory_.pending_records() > 0) {
      return memory_.read_input(handle, records, length, count);
    }
    // The picture is brought up to date before blocking. The loop pumps and checks again after
    // every wake, because wait_for_input may end without input having come.
    update();
    wait_for_input();
  }
}

std::uint32_t ModelConsole::map_virtual_key(std::uint32_t code, std::uint32_t map_type) {
  // This call is answered from the US layout directly, not by the model.
  return us_map_virtual_key(code, map_type);
}

bool ModelConsole::processed_input() {
  // A failed mode query counts as no processed input: the && stops before the mode, which stays 0,
  // is tested.
  std::uint32_t mode = 0;
  return memory_.get_console_mode(ConsoleModel::INPUT_HANDLE, mode) &&
         (mode & MODE_PROCESSED_INPUT) != 0;
}

std::optional<std::uint32_t> ModelConsole::control_event(const KeyEventRecord& key) {
  if (key.virtual_key == VKEY_CANCEL) {
    // The Break key is a control event whatever modifiers are held.
    return CONTROL_BREAK;
  }
  const bool ctrl = (key.control_state & (KEYSTATE_LEFT_CTRL | KEYSTATE_RIGHT_CTRL)) != 0;
  // Both conditions are needed: a left or right Ctrl bit and the character 3. With
  // KEYSTATE_RIGHT_CTRL and character 3 the result is CONTROL_C. Character 3 with neither Ctrl bit
  // gives nullopt.
  if (ctrl && key.ascii_char == 3) {
    return CONTROL_C;
  }
  return std::nullopt;
}
