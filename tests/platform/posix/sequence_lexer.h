// A lexer of the bytes sent to a terminal that fails on any escape sequence a set of
// terminal capabilities does not allow, and on any parameter left to its default
// where a default would be read differently (an empty one before a ';').
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/terminal_caps.h"

namespace sequence_lexer {

// Renders bytes for failure messages: ESC becomes "\e", other bytes below 0x20 become "\x"
// followed by their number, and every other byte is kept as it is.
inline std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1b') {
      out += "\\e";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\x" + std::to_string(static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// Whether a control sequence ESC [ private params final is allowed.
inline bool csi_allowed(const TerminalCaps& caps, char private_mark, const std::string& params,
                        char final) {
  // Splits the parameters on ';', starting from one empty value, so "" gives [""] and "1;;3" gives
  // ["1", "", "3"].
  std::vector<std::string> values(1);
  for (const char c : params) {
    if (c == ';') {
      values.emplace_back();
    } else {
      values.back() += c;
    }
  }
  // Only values followed by a ';' must be non-empty, so a trailing empty value, as in "5;", passes
  // here.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    if (values[i].empty()) {
      return false; // a missing parameter before ';'
    }
  }
  // A DEC private mode takes exactly one number and must be set or reset. Mode 7 is always
  // allowed; the other modes need their capability.
  if (private_mark == '?') {
    if (values.size() != 1 || (final != 'h' && final != 'l')) {
      return false;
    }
    const std::string& mode = values[0];
    return mode == "7" || (mode == "25" && caps.cursor_visibility) ||
           (mode == "2026" && caps.synchronized) || (mode == "9001" && caps.win32_input);
  }
  // Control sequences marked with '>' or '=' are never allowed.
  if (private_mark != 0) {
    return false;
  }
  switch (final) {
  case 'H':
    // Cursor position takes up to two values, so "", "5" and "1;1" pass.
    return values.size() <= 2;
  case 'A':
  case 'B':
  case 'C':
  case 'D':
    return values.size() == 1;
  case 'K':
    return params.empty() || params == "0";
  case 'J':
    return params == "2";
  case 'm':
    return true;
  case 'r':
    // Scroll margins need both top and bottom, so "1;" fails.
    return caps.margins && values.size() == 2 && !values[1].empty();
  case 'd':
    return caps.row_address && values.size() == 1;
  case 'G':
    return caps.column_address && values.size() == 1;
  case 'L':
  case 'M':
    return caps.insert_delete_lines && values.size() == 1;
  case 'X':
    return caps.erase_chars && values.size() == 1;
  case 'b':
    return caps.repeat && values.size() == 1;
  default:
    return false;
  }
}

inline ::testing::AssertionResult allowed(std::string_view bytes, const TerminalCaps& caps) {
  // Shows the offending sequence, then up to 80 bytes of context starting 40 bytes before it.
  const auto fail = [&](std::size_t at, std::size_t length) {
    return ::testing::AssertionFailure()
           << "sequence not allowed: " << printable(bytes.substr(at, length)) << " in "
           << printable(bytes.substr(at < 40 ? 0 : at - 40, 80));
  };
  // A terminal that is not a screen may receive no bytes at all.
  if (!caps.screen && !bytes.empty()) {
    return ::testing::AssertionFailure() << "bytes sent to a terminal that is no screen";
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x18' || c == '\x1a' || c == '\x0e' || c == '\x0f') {
      return fail(i, 1); // CAN, SUB and shifts: some terminals eat what follows
    }
    if (c != '\x1b') {
      continue;
    }
    // A lone ESC at the end fails.
    if (i + 1 >= bytes.size()) {
      return fail(i, 1);
    }
    // ESC M (reverse index) is two bytes; skipping the M resumes after it.
    if (bytes[i + 1] == 'M') {
      if (!caps.reverse_index) {
        return fail(i, 2);
      }
      ++i;
      continue;
    }
    if (bytes[i + 1] != '[') {
      return fail(i, 2);
    }
    std::size_t j = i + 2;
    char private_mark = 0;
    if (j < bytes.size() && (bytes[j] == '?' || bytes[j] == '>' || bytes[j] == '=')) {
      private_mark = bytes[j++];
    }
    std::string params;
    // Any byte other than a digit or ';' is taken as the final byte, so in "\e[1:2m" the ':' is
    // the final byte and the sequence fails.
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
      params += bytes[j++];
    }
    // The failure spans from ESC through the final byte; if the bytes end first, substr clamps the
    // span at the end.
    if (j >= bytes.size() || !csi_allowed(caps, private_mark, params, bytes[j])) {
      return fail(i, j + 1 - i);
    }
    // Leaves i on the final byte, so the loop's ++i resumes after it.
    i = j;
  }
  return ::testing::AssertionSuccess();
}

} // namespace sequence_lexer
