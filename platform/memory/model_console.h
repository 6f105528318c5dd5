// A console whose truth is the console model: the platform calls answered on a
// ConsoleModel, with the rules every such console keeps written once. A backend built
// on it adds only what is its own: a presenter that shows the model (update) and an
// input source that fills the model's record queue (pump, wait_for_input, and whatever
// hands it events).
//
// The screen calls change the model only; the presenter catches up whenever the
// program is about to wait (a peek that finds nothing, a read, a sleep), and the
// model's record of changes tells it what to show, so an update with nothing changed
// costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/console_platform.h"
#include "platform/memory/console_model.h"

class ModelConsole : public ConsolePlatform {
public:
  // Records held for the program at most. What comes beyond them depends on where
  // input comes from: a source that can leave it there (a terminal keeps its bytes)
  // stops reading until the program takes some, so nothing is lost; one that cannot
  // (a page's events come once) drops it, as a full keyboard buffer drops keys.
  static constexpr std::size_t RECORDS_HELD_MAX = 16384;

  ModelConsole(const ModelConsole&) = delete;
  ModelConsole& operator=(const ModelConsole&) = delete;

  // Brings the presenter in line with the model: what changed since the last update.
  virtual void update() = 0;

  ConsoleHandle get_std_handle(StdStream which) override;
  bool get_console_mode(ConsoleHandle handle, std::uint32_t& mode) override;
  bool set_console_mode(ConsoleHandle handle, std::uint32_t mode) override;
  bool get_screen_buffer_info(ConsoleHandle handle, ConsoleBufferInfo& info) override;
  bool set_cursor_position(ConsoleHandle handle, ConsoleCoord cell) override;
  bool get_cursor_info(ConsoleHandle handle, ConsoleCursorInfo& info) override;
  bool set_cursor_info(ConsoleHandle handle, const ConsoleCursorInfo& info) override;
  bool fill_attribute(ConsoleHandle handle, std::uint16_t attributes, std::uint32_t count,
                      ConsoleCoord first, std::uint32_t& written) override;
  bool fill_character(ConsoleHandle handle, std::uint8_t ch, std::uint32_t count,
                      ConsoleCoord first, std::uint32_t& written) override;
  bool scroll_buffer(ConsoleHandle handle, const ConsoleRect& source, const ConsoleRect* clip,
                     ConsoleCoord destination, ConsoleCell fill) override;
  bool write_output(ConsoleHandle handle, const ConsoleCell* cells, ConsoleCoord cells_size,
                    ConsoleCoord cells_origin, ConsoleRect& region) override;
  bool write_characters(ConsoleHandle handle, const std::uint8_t* chars, std::uint32_t count,
                        std::uint16_t attributes, ConsoleCoord first) override;
  bool set_window_info(ConsoleHandle handle, bool absolute, const ConsoleRect& window) override;
  // Raw bytes are the model's (accepted and dropped); a backend whose output may be a
  // stream writes them there itself.
  bool write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                  std::uint32_t& written) override;
  // Takes in what the input source has, then peeks; when nothing is pending the
  // program is about to wait, so the presenter catches up.
  bool peek_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count) override;
  // Blocks, with the picture shown, until a record is pending; fails at once when
  // input is redirected (no record ever comes).
  bool read_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count) override;
  // The US layout's.
  std::uint32_t map_virtual_key(std::uint32_t code, std::uint32_t map_type) override;

protected:
  // A model of width by height cells.
  ModelConsole(std::int16_t width, std::int16_t height);

  // With processed input a console keeps Ctrl+C and Ctrl+Break to itself as control
  // events, never keys.
  bool processed_input();
  // The control event a key stands for under processed input (CONTROL_BREAK for the
  // Break key, CONTROL_C for Ctrl with the character 3), nothing for any other key.
  static std::optional<std::uint32_t> control_event(const KeyEventRecord& key);

  ConsoleModel memory_; // the console held in memory: the truth

private:
  // Moves what the input source has into the model's records; never blocks. A source
  // that is handed its input (a page's events) has nothing to fetch.
  virtual void pump() {}
  // Blocks until input may have come (or something else ends the wait).
  virtual void wait_for_input() = 0;
};
