// A web page's keyboard as the console's key records: what a KeyboardEvent says of a
// key, turned into the record a console gives for the same key, and pasted text turned
// into the records of typed characters.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console_platform.h"

// The modifiers of a KeyboardEvent: its flags and getModifierState's lock keys.
constexpr std::uint32_t BROWSER_SHIFT = 0x01;
constexpr std::uint32_t BROWSER_CTRL = 0x02;
constexpr std::uint32_t BROWSER_ALT = 0x04;
constexpr std::uint32_t BROWSER_META = 0x08;
constexpr std::uint32_t BROWSER_CAPS_LOCK = 0x10;
constexpr std::uint32_t BROWSER_NUM_LOCK = 0x20;
constexpr std::uint32_t BROWSER_SCROLL_LOCK = 0x40;
constexpr std::uint32_t BROWSER_ALT_GRAPH = 0x80;

// What the page passes on of one keydown or keyup event.
struct BrowserKey {
  bool down = true;
  std::uint16_t key_code = 0;  // KeyboardEvent.keyCode
  std::string_view code;       // KeyboardEvent.code: the physical key ("KeyA", "Numpad8")
  char32_t key_char = 0;       // KeyboardEvent.key when it is one character, else 0
  std::uint32_t modifiers = 0; // BROWSER_* bits
};

// Which Ctrl and Alt keys are down. An event only says that a Ctrl or an Alt is held;
// the console tells the left from the right one, so the keyboard's own events of those
// keys are followed.
struct BrowserHeldKeys {
  bool left_ctrl = false;
  bool right_ctrl = false;
  bool left_alt = false;
  bool right_alt = false;
};

// The console's key record for the event (repeat count 1: a browser sends every repeat
// as an event of its own): the virtual-key code from keyCode, the set-1 scan code and
// the enhanced flag from the physical key, the character in code page 437 as the
// console gives it with Ctrl or Alt held (0 for a key with no character and for a
// character code page 437 lacks), and the control-key state. held follows the event.
KeyEventRecord web_key_record(const BrowserKey& key, BrowserHeldKeys& held);

// Whether the browser keeps the key for itself: its own shortcuts (reload, close,
// new tab or window, zoom, developer tools, full screen, copy and paste, history) and
// anything with the system key held. Every other key is the console's alone.
bool web_key_is_browsers(const BrowserKey& key);

// Whether the key asks the browser to paste (Ctrl+V, Shift+Insert): the pasted text
// stands for it, as a console's paste keys give no key record of their own.
bool web_key_is_paste(const BrowserKey& key);

// The records of pasted UTF-8 text, as a terminal's typed bytes give them: a key down
// and up per character, the US layout's key where one types it, a record with no key
// (virtual-key and scan code 0) for other characters of code page 437; a line break
// (CR, LF or CR LF) is Enter, a tab is Tab; characters code page 437 lacks, other
// control characters and malformed bytes give nothing. Appends to records.
void web_paste_records(std::string_view utf8, std::vector<InputRecord>& records);
