#include "input/key_events.h"

#include "input/key_translate.h"

namespace {

// The decimal number typed so far on the keypad while Alt alone is held. Unsigned so
// that a long run of digits wraps instead of overflowing; only its low byte is used.
std::uint32_t alt_keypad_value = 0;

bool alt_alone(std::uint32_t state) {
  return (state & (KEYSTATE_LEFT_ALT | KEYSTATE_RIGHT_ALT)) != 0 &&
         (state & (KEYSTATE_LEFT_CTRL | KEYSTATE_RIGHT_CTRL | KEYSTATE_SHIFT)) == 0;
}

bool keypad_digit(std::uint16_t vk) {
  return vk >= VKEY_NUMPAD0 && vk <= VKEY_NUMPAD9;
}

// Once Alt is no longer held alone, the digits typed with it make one character.
KeyCode deliver_composition(std::uint32_t state) {
  if (alt_alone(state) || alt_keypad_value == 0) {
    return KEY_NONE;
  }
  const auto code = static_cast<KeyCode>(alt_keypad_value & 0xFF);
  alt_keypad_value = 0;
  return code;
}

} // namespace

// Each event gives at most one code: its own, or the composition it ends, never both.
[[gnu::hot]] KeyCode key_handle_event(const KeyEventRecord& event) {
  const bool composing = keypad_digit(event.virtual_key) && alt_alone(event.control_state);
  if (!event.key_down) {
    return composing ? KEY_NONE : deliver_composition(event.control_state);
  }
  // An auto-repeated key arrives as one record with a count; it gives one code.
  if (event.repeat_count == 0) {
    return KEY_NONE;
  }
  const KeyCode code =
      key_translate(event.ascii_char, event.virtual_scan, event.virtual_key, event.control_state);
  if (composing) {
    alt_keypad_value = alt_keypad_value * 10 + (event.virtual_key - VKEY_NUMPAD0);
    return code;
  }
  if (code != KEY_NONE) {
    alt_keypad_value = 0;
    return code;
  }
  return deliver_composition(event.control_state);
}

void key_composition_reset() {
  alt_keypad_value = 0;
}
