// One key's character, scan code and modifiers to a key code.
#pragma once

#include <cstdint>

#include "input/key_code.h"

// ch: the event's character; scan: its scan code; vk: its virtual-key code; state:
// its control-key state. KEY_NONE when the key gives nothing.
KeyCode key_translate(std::uint8_t ch, std::uint16_t scan, std::uint16_t vk, std::uint32_t state);
