// Which key of the US keyboard each byte and escape sequence a terminal sends names.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/us_keyboard.h"

// The decoder's names for the layout's key events and keys.
using KeyFacts = KeyStroke;
using NamedKey = ConsoleKey;

// The key (with Shift or Ctrl as needed) that types the byte 0 to 127 on a US
// keyboard; nullopt for ESC, which only the decoder can tell apart.
std::optional<KeyFacts> key_for_ascii(std::uint8_t byte);

KeyFacts key_for_named(NamedKey key);

// A character that no key of the keyboard types, entered some other way (a
// compose key, an input method): no virtual-key code, no scan code.
KeyFacts key_for_character(std::uint8_t ch);

// The key of a CSI or SS3 sequence by its final byte: the cursor keys, Home, End,
// keypad 5 (A B C D H F E) and F1 to F4 (P Q R S). False for any other byte.
bool key_for_final(std::uint8_t final_byte, NamedKey& key);
// rxvt's lower-case finals a b c d: a cursor key with Shift (CSI) or Ctrl (SS3).
bool key_for_rxvt_final(std::uint8_t final_byte, NamedKey& key);
// The key of CSI number ~: the editing keys and F1 to F12 in the numbering of xterm,
// the linux console, screen, tmux and rxvt. False for an unknown number.
bool key_for_tilde_number(int number, NamedKey& key);
