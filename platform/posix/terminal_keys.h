// The terminal key decoder: turns the bytes a terminal sends into the key records a
// Windows console delivers for the same keys, and picks out cursor position reports.
//
// A push parser: it is fed bytes and told how much time has passed; it owns no clock
// and reads nothing. Two layers: the sequence parser knows the grammar and hands on
// whole sequences; this decoder turns each into key records, a cursor report or
// nothing. Replies nobody asked for, mouse reports and control strings are never
// keys; a sequence is never half a key.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console_platform.h"
#include "platform/posix/terminal_key_table.h"
#include "platform/posix/terminal_keys_parser.h"

// A reply to the cursor position query, 1-based as the terminal sends it.
struct CursorReport {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

struct DecodedInput {
  std::vector<InputRecord> records;
  std::vector<CursorReport> cursor_reports;
};

class TerminalKeyDecoder {
public:
  // Silence after which a held ESC (or the start of a sequence or string) is decided.
  static constexpr std::uint32_t ESCAPE_TIMEOUT_MS = 50;

  // utf8: the terminal sends UTF-8, converted back to code page 437; otherwise every
  // byte from 0x80 up is a character as it is.
  explicit TerminalKeyDecoder(bool utf8);

  // Decodes bytes that arrived together, appending to out. Every byte restarts the
  // escape timer.
  void feed(std::string_view bytes, DecodedInput& out);
  // ms of silence have passed since the last feed or elapse; decides held bytes once
  // the silence reaches ESCAPE_TIMEOUT_MS.
  void elapse(std::uint32_t ms, DecodedInput& out);
  // The silence still needed before held bytes are decided; -1 when none are held.
  int timeout_ms() const;
  // A cursor position query went out: the next CSI row;column R is its reply. Without
  // one outstanding, only xterm's F3 with modifiers (CSI 1;m R) is a key, and any
  // other such reply is nothing.
  void expect_cursor_report();

private:
  void interpret(const TerminalSequence& sequence, DecodedInput& out);
  void interpret_csi(const TerminalSequence& s, DecodedInput& out);
  void interpret_ss3(const TerminalSequence& s, DecodedInput& out);

  bool utf8_;
  TerminalSequenceParser parser_;
  std::vector<TerminalSequence> sequences_; // what the parser completed, reused
  bool expect_report_ = false;
  std::uint32_t silence_ms_ = 0;
};
