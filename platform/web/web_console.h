// The web backend: the console platform in a web page.
//
// The in-memory console holds the truth (buffer, window, cursor, input records); every
// screen call goes to it. The page is brought in line with it whenever the program is
// about to wait: the rows that changed are handed over as HTML, and the page paints
// them in its next frame. The page's key and paste events become input records; every
// wait yields to the page until input arrives or its time is up. The console starts
// 80 by 25; the page may give its window another size for the room it has, as a
// terminal's window is resized. Both standard streams are the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory/console_model.h"
#include "platform/web/web_keys.h"

class WebConsole final : public ConsolePlatform {
public:
  static constexpr std::int16_t WIDTH = 80;
  static constexpr std::int16_t HEIGHT = 25;

  WebConsole();
  WebConsole(const WebConsole&) = delete;
  WebConsole& operator=(const WebConsole&) = delete;

  // --- What the page hands over ------------------------------------------------
  // A key event: its record goes into the input. True when the browser keeps the key
  // for itself (the page leaves the event alone), false when it is the console's.
  bool key_event(const BrowserKey& key);
  // Pasted text, as records of typed characters.
  void paste(std::string_view utf8);
  // Brings the page in line with the console: the rows that changed and the cursor.
  void update();
  // The page's room for the window changed: the window becomes columns by rows at the
  // buffer's top-left, the buffer grows to hold it and never shrinks (a window grown
  // back shows the picture again), and the program is told by a window size record,
  // as a terminal's resize tells it. The page shows the new window whole at the next
  // update. A size the console already has changes nothing.
  void resize(std::int16_t columns, std::int16_t rows);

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
  bool write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                  std::uint32_t& written) override;
  bool beep(std::uint32_t frequency_hz, std::uint32_t duration_ms) override;
  bool peek_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count) override;
  bool read_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                  std::uint32_t& count) override;
  bool set_ctrl_handler(ConsoleCtrlHandler handler, bool add) override;
  std::uint32_t map_virtual_key(std::uint32_t code, std::uint32_t map_type) override;
  std::size_t read_stdin(void* buffer, std::size_t count) override;
  void sleep(std::uint32_t ms) override;
  void idle_wait(std::uint32_t timeout_ms) override;
  void idle_wake() override;
  bool query_performance_frequency(std::int64_t& frequency) override;
  bool query_performance_counter(std::int64_t& count) override;
  std::uint32_t get_tick_count() override;

private:
  void queue(const KeyEventRecord& key);
  void update_rows();

  ConsoleModel memory_;
  BrowserHeldKeys held_;
  bool wake_ = false;          // idle_wake called since the last idle wait
  bool page_current_ = false;  // the page shows what the console holds
  ConsoleRect shown_window_{}; // the window the page's rows show
  std::string html_;           // a row's markup, reused
  struct ShownCursor {
    int row = -1;
    int column = -1;
    bool visible = false;
    std::uint32_t size = 0;
    friend bool operator==(const ShownCursor&, const ShownCursor&) = default;
  } shown_cursor_;
};
