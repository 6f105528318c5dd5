// The web backend: the model-backed console in a web page.
//
// Its presenter hands the page the rows that changed, as HTML, whenever the program is
// about to wait, and the page paints them in its next frame; its input source is the
// page's key and paste events, turned into input records as they come. Every wait
// yields to the page until input arrives or its time is up. The console starts 80 by
// 25; the page may give its window another size for the room it has, as a terminal's
// window is resized. Both standard streams are the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory/model_console.h"
#include "platform/web/web_keys.h"

class WebConsole final : public ModelConsole {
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
  void update() override;
  // The page's room for the window changed: the window becomes columns by rows at the
  // buffer's top-left, the buffer grows to hold it and never shrinks (a window grown
  // back shows the picture again), and the program is told by a window size record,
  // as a terminal's resize tells it. The page shows the new window whole at the next
  // update. A size the console already has changes nothing.
  void resize(std::int16_t columns, std::int16_t rows);

  bool beep(std::uint32_t frequency_hz, std::uint32_t duration_ms) override;
  bool set_ctrl_handler(ConsoleCtrlHandler handler, bool add) override;
  std::size_t read_stdin(void* buffer, std::size_t count) override;
  void sleep(std::uint32_t ms) override;
  void idle_wait(std::uint32_t timeout_ms) override;
  void idle_wake() override;
  bool query_performance_frequency(std::int64_t& frequency) override;
  bool query_performance_counter(std::int64_t& count) override;
  std::uint32_t get_tick_count() override;

private:
  void wait_for_input() override;
  void queue(const KeyEventRecord& key);
  void update_rows();

  BrowserHeldKeys held_;
  bool wake_ = false;          // idle_wake called since the last idle wait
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
