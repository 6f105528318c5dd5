// The terminal backend: the model-backed console on a POSIX terminal.
//
// Its presenter is the renderer, which brings the terminal in line with the console's
// window whenever the program is about to wait; its input source is the key decoder,
// which turns the terminal's bytes into input records. A side that is not a terminal
// is left as it is: output that is not a terminal, or a terminal that cannot address
// its cursor, gets raw bytes and never an escape sequence; input that is not a
// terminal is read as raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory/model_console.h"
#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminal_keys.h"
#include "platform/posix/terminal_renderer.h"

class PosixConsole final : public ModelConsole {
public:
  // Takes the process's standard input and output: raw mode and the program's modes
  // on whichever is a terminal (the output's capabilities from $TERM), the size and cursor position
  // of the output terminal (the cursor asked of the terminal, waiting at most
  // TerminalStartup::REPLY_WAIT_MS), the signal handlers and the control thread. Create one per
  // process.
  PosixConsole();
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  // Brings the terminal up to date with the final picture and gives it back exactly
  // as it was found. For the end of the process.
  void shut_down();

  // Sends the terminal the difference between it and the console's window.
  void update() override;

  bool write_file(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                  std::uint32_t& written) override;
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
  // Drives the start-up exchange on the terminal, at most TerminalStartup::REPLY_WAIT_MS.
  void query_cursor();
  // Reads what the terminal has sent, decodes it and queues the records; picks up
  // resizes and resumes. Never blocks.
  void pump() override;
  void wait_for_input() override;
  bool terminal_worth_a_look() const;
  void read_terminal(DecodedInput& decoded);
  // A look at the terminal found nothing more: the silence since the last bytes goes
  // to the decoder, which may let a held Escape go.
  void looked_empty(std::uint64_t now_ns, DecodedInput& decoded);
  void terminal_gone();
  void queue_records(const DecodedInput& decoded);
  enum class KeyAction { queue, control_break, control_c, suspend };
  static KeyAction key_action(const InputRecord& record, bool processed);
  void act_on_key(KeyAction action);
  void apply_resize();
  // The bytes that give the terminal back, for a terminal of this many rows.
  std::string leave_bytes(int height) const;
  // Waits until the terminal has bytes or signals_wake was called (a signal or
  // idle_wake), at most timeout_ms (-1: no limit), and no longer than the decoder may
  // hold an ESC.
  void wait(int timeout_ms);
  // Lets ms pass, reading the terminal meanwhile.
  void pass_time(std::uint32_t ms);

  bool input_terminal_;
  TerminalCaps caps_;
  bool output_terminal_; // a terminal that the renderer draws on
  bool utf8_;
  TerminalRenderer renderer_;
  TerminalKeyDecoder decoder_;
  int input_fd_; // the terminal's own reader, else standard input; -1 once it has hung up
  std::uint64_t last_read_ms_; // when the decoder was last told about the terminal
  // When a look at the terminal last found nothing with no wait since; 0: look again.
  std::uint64_t looked_empty_ns_ = 0;
  DecodedInput spare_decoded_; // a read's buffers, kept for the next read
  std::string update_bytes_;
  ConsoleCoord start_cursor_{-1, -1}; // where the terminal's cursor stood, if it said
};
