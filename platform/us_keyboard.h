// The US keyboard layout as a console reports its keys: the virtual-key code, the
// scan code (set 1) and the character of each key with the modifiers held. The
// in-memory console types with it, the model-backed consoles map keys with it and the
// terminal and web backends name the keys they are sent with it.
#pragma once

#include <cstdint>
#include <vector>

struct InputRecord;

// The keys of the layout that type no printable character of their own, or that a
// console reports apart from their character (the cursor and editing keys, the
// function keys, the numeric keypad, the modifiers). F1 to F12 stand in order.
enum class ConsoleKey {
  enter,
  escape,
  backspace,
  tab,
  space,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  clear, // keypad 5 with Num Lock off
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  numpad0,
  numpad1,
  numpad2,
  numpad3,
  numpad4,
  numpad5,
  numpad6,
  numpad7,
  numpad8,
  numpad9,
  shift,
  control,
  alt,
  caps_lock,
};

// One key event's fields, as a console fills them.
struct KeyStroke {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan = 0;
  std::uint8_t ch = 0;
  std::uint32_t state = 0; // KEYSTATE_* bits
};

// The key that types ch with modifiers held. Shift is added to the state when the
// character needs it. False for a character that no key of the layout types alone
// (control characters, bytes 128 to 255).
bool us_char_stroke(std::uint8_t ch, std::uint32_t modifiers, KeyStroke& stroke);

// The key that types the byte 0 to 127, with Shift or Ctrl in the state as it needs
// them: "A" is Shift+A, byte 7 Ctrl+G, byte 0 Ctrl+2; 8 and 127 are both Backspace,
// 27 is Escape. False for bytes 128 to 255.
bool us_byte_stroke(std::uint8_t byte, KeyStroke& stroke);

// A named key with modifiers held; a modifier key's own state bit is set while it is
// down and clear once it is up.
KeyStroke us_named_stroke(ConsoleKey key, std::uint32_t modifiers, bool down);

// What the key that types the character typed gives with Ctrl held (and Alt not): the
// control characters of the letters and of [ \ ] ^ _, a space for the space bar, 0 for
// every other key.
std::uint8_t us_ctrl_char(std::uint8_t typed);

// The unshifted character of a virtual key (letters upper case), 0 if it has none.
std::uint8_t us_unshifted_char(std::uint32_t virtual_key);

// map_virtual_key on this layout: with MAP_VK_TO_CHAR the key's unshifted character,
// 0 for every other mapping.
std::uint32_t us_map_virtual_key(std::uint32_t code, std::uint32_t map_type);

// Appends the two key records of one press of stroke's key: down, then up.
void us_press(const KeyStroke& stroke, std::vector<InputRecord>& records);
