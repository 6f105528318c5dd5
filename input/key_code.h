// Key codes: what one key press gives the program.
#pragma once

#include <cstdint>

// 0-255 a character; (extended number << 8) | 0xFF an extended key; -1 no key.
using KeyCode = std::int32_t;

constexpr KeyCode KEY_NONE = -1;
constexpr KeyCode KEY_CLOSE_REQUEST = 0x6BFF; // the same code as Alt+F4

// The KeyCode of an extended number.
constexpr KeyCode key_extended(std::uint8_t number) {
  return (KeyCode{number} << 8) | 0xFF;
}

// The extended keys the line editor acts on, from the cursor block or the keypad;
// their extended numbers are the keys' scan codes.
constexpr KeyCode KEY_HOME = key_extended(0x47);
constexpr KeyCode KEY_UP = key_extended(0x48);
constexpr KeyCode KEY_LEFT = key_extended(0x4B);
constexpr KeyCode KEY_RIGHT = key_extended(0x4D);
constexpr KeyCode KEY_END = key_extended(0x4F);
constexpr KeyCode KEY_DOWN = key_extended(0x50);
constexpr KeyCode KEY_DELETE = key_extended(0x53);
