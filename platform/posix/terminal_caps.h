// What the terminal on the output side can do, decided once at start-up from $TERM and
// its terminfo entry. The renderer and the start-up code take every choice beyond the
// VT100 baseline (absolute and relative cursor moves, erasing in line and display,
// CR, LF, BS, SGR, auto-wrap off) from this value.
#pragma once

#include <string_view>

#include "platform/posix/terminfo.h"

struct TerminalCaps {
  bool screen = false;              // the cursor can be addressed: false for a dumb terminal
  bool margins = false;             // scroll margins (DECSTBM)
  bool row_address = false;         // VPA
  bool column_address = false;      // CHA
  bool insert_delete_lines = false; // IL, DL
  bool reverse_index = false;       // RI
  bool erase_chars = false;         // ECH
  bool cursor_visibility = false;   // DECTCEM
  bool synchronized = false;        // synchronized output, mode 2026
  bool win32_input = false;         // win32-input-mode, mode 9001
  // REP: terminfo is wrong about it both ways, so it is never taken from there, only
  // from the terminal having shown at start-up that it repeats.
  bool repeat = false;
  friend bool operator==(const TerminalCaps&, const TerminalCaps&) = default;
};

// A terminal known only to speak VT100: what an unknown name gets.
constexpr TerminalCaps TERMINAL_CAPS_VT100{.screen = true, .margins = true};

// term: $TERM, or null when unset. entry: its terminfo entry, or null when none was
// found. windows_terminal: the program runs in Windows Terminal, which alone reads
// win32-input-mode and names itself only through its environment. A capability
// counts only where the entry gives exactly the sequence the renderer sends.
TerminalCaps terminal_caps_decide(const char* term, const TerminfoEntry* entry,
                                  bool windows_terminal);

// terminal_caps_decide for the terminal name with its entry from the terminfo databases.
TerminalCaps terminal_caps_for(const char* term, bool windows_terminal);
// terminal_caps_for this process's $TERM and environment.
TerminalCaps terminal_caps_from_environment();
