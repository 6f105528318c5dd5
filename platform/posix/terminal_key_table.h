// Which key each escape sequence a terminal sends names, by its final byte or its number.
#pragma once

#include <cstdint>

#include "platform/us_keyboard.h"

// The key of a CSI or SS3 sequence by its final byte: the cursor keys, Home, End,
// keypad 5 (A B C D H F E) and F1 to F4 (P Q R S). False for any other byte.
bool key_for_final(std::uint8_t final_byte, ConsoleKey& key);
// rxvt's lower-case finals a b c d: a cursor key with Shift (CSI) or Ctrl (SS3).
bool key_for_rxvt_final(std::uint8_t final_byte, ConsoleKey& key);
// The key of CSI number ~: the editing keys and F1 to F12 in the numbering of xterm,
// the linux console, screen, tmux and rxvt. False for an unknown number.
bool key_for_tilde_number(int number, ConsoleKey& key);
