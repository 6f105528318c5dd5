// The start-up exchange with the terminal: where its cursor stands, and whether it
// repeats characters (REP), seen from its replies to cursor position queries that
// arrive among whatever the user types meanwhile.
//
// A push parser, as the key decoder beneath it: it says what to send, is fed the
// terminal's bytes and told how much time has passed; it owns no clock and does no
// I/O. Every byte goes through the key decoder, so the keys typed meanwhile come out
// as records, in order, and the replies as cursor reports that are never keys.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console_platform.h"
#include "platform/posix/terminal_keys.h"

class TerminalStartup {
public:
  // The time all replies together may take, counted from the start.
  static constexpr std::uint32_t REPLY_WAIT_MS = 500;
  static constexpr ConsoleCoord UNKNOWN{-1, -1};

  // width, height: the terminal's size, at least 1 each. The decoder is the one that
  // goes on decoding the terminal afterwards: a reply that comes too late is taken
  // by it as a reply, never as keys.
  TerminalStartup(TerminalKeyDecoder& decoder, std::int16_t width, std::int16_t height);

  // The bytes to send the terminal now; empty while waiting and once done.
  std::string_view output() const;
  // Whether output() could be sent; a terminal that cannot be written to ends the
  // exchange.
  void sent(bool ok);
  // Bytes the terminal sent, decoded into out (keys as records, replies as reports).
  void feed(std::string_view bytes, DecodedInput& out);
  // ms of silence have passed since the last feed or elapse: the decoder decides what
  // it held (into out) once it has heard enough. Past REPLY_WAIT_MS in all the
  // exchange ends.
  void elapse(std::uint32_t ms, DecodedInput& out);
  // The terminal will send nothing more (end of input, an error).
  void input_ended();

  bool done() const { return state_ == State::done; }
  // How long to wait for the terminal's bytes before telling elapse; 0 when done.
  std::uint32_t wait_ms() const;

  // Where the console's cursor starts: the first reply's cell, 0-based, kept within
  // the terminal; UNKNOWN without a reply, or with a 0 in it (a terminal counting
  // from 0 is off by one everywhere).
  ConsoleCoord cursor() const { return cursor_; }
  // Where the terminal's cursor stands once the exchange is over, always within the
  // terminal; UNKNOWN when no reply says so.
  ConsoleCoord terminal_cursor() const { return terminal_cursor_; }
  // The terminal showed that it repeats characters.
  bool repeats() const { return repeats_; }

private:
  enum class State { ask_start, start_reply, ask_probe, probe_reply, done };
  void take_start(CursorReport report);
  void take_probe(CursorReport report);

  TerminalKeyDecoder& decoder_;
  std::int16_t width_;
  std::int16_t height_;
  State state_ = State::ask_start;
  std::uint32_t waited_ms_ = 0;
  CursorReport start_;
  ConsoleCoord cursor_ = UNKNOWN;
  ConsoleCoord terminal_cursor_ = UNKNOWN;
  bool repeats_ = false;
};
