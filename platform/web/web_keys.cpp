// The browser's key events are given the fields a console fills: the virtual-key code
// is the event's own (browsers took keyCode from that very set), the scan code follows
// the physical key, the character follows what the key typed.
#include "platform/web/web_keys.h"

#include <array>
#include <cstddef>

#include "platform/cp437.h"
#include "platform/us_keyboard.h"

namespace {

constexpr std::uint32_t CTRL_BITS = KEYSTATE_LEFT_CTRL | KEYSTATE_RIGHT_CTRL;
constexpr std::uint32_t ALT_BITS = KEYSTATE_LEFT_ALT | KEYSTATE_RIGHT_ALT;

// A physical key other than the letters and digits: its set-1 scan code, and whether
// the console marks it as an enhanced key (the keys of the separate cursor block, the
// keypad's Enter and slash, the right-hand Ctrl and Alt, the system keys).
struct PhysicalKey {
  std::string_view code;
  std::uint16_t scan;
  bool enhanced;
};

constexpr std::array<PhysicalKey, 69> PHYSICAL_KEYS = {{
    {"Escape", 0x01, false},
    {"Minus", 0x0C, false},
    {"Equal", 0x0D, false},
    {"Backspace", 0x0E, false},
    {"Tab", 0x0F, false},
    {"BracketLeft", 0x1A, false},
    {"BracketRight", 0x1B, false},
    {"Enter", 0x1C, false},
    {"ControlLeft", 0x1D, false},
    {"Semicolon", 0x27, false},
    {"Quote", 0x28, false},
    {"Backquote", 0x29, false},
    {"ShiftLeft", 0x2A, false},
    {"Backslash", 0x2B, false},
    {"Comma", 0x33, false},
    {"Period", 0x34, false},
    {"Slash", 0x35, false},
    {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false},
    {"AltLeft", 0x38, false},
    {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},
    {"F1", 0x3B, false},
    {"F2", 0x3C, false},
    {"F3", 0x3D, false},
    {"F4", 0x3E, false},
    {"F5", 0x3F, false},
    {"F6", 0x40, false},
    {"F7", 0x41, false},
    {"F8", 0x42, false},
    {"F9", 0x43, false},
    {"F10", 0x44, false},
    {"NumLock", 0x45, true}, // marked enhanced, unlike Pause of the same scan code
    {"Pause", 0x45, false},
    {"PrintScreen", 0x37, true},
    {"ScrollLock", 0x46, false},
    {"Numpad7", 0x47, false}, // Home with Num Lock off: not enhanced, unlike the block's
    {"Numpad8", 0x48, false},
    {"Numpad9", 0x49, false},
    {"NumpadSubtract", 0x4A, false},
    {"Numpad4", 0x4B, false},
    {"Numpad5", 0x4C, false},
    {"Numpad6", 0x4D, false},
    {"NumpadAdd", 0x4E, false},
    {"Numpad1", 0x4F, false},
    {"Numpad2", 0x50, false},
    {"Numpad3", 0x51, false},
    {"Numpad0", 0x52, false},
    {"NumpadDecimal", 0x53, false},
    {"IntlBackslash", 0x56, false},
    {"F11", 0x57, false},
    {"F12", 0x58, false},
    {"NumpadEnter", 0x1C, true},
    {"ControlRight", 0x1D, true},
    {"NumpadDivide", 0x35, true},
    {"AltRight", 0x38, true},
    {"Home", 0x47, true},
    {"ArrowUp", 0x48, true},
    {"PageUp", 0x49, true},
    {"ArrowLeft", 0x4B, true},
    {"ArrowRight", 0x4D, true},
    {"End", 0x4F, true},
    {"ArrowDown", 0x50, true},
    {"PageDown", 0x51, true},
    {"Insert", 0x52, true},
    {"Delete", 0x53, true},
    {"MetaLeft", 0x5B, true},
    {"MetaRight", 0x5C, true},
    {"ContextMenu", 0x5D, true},
}};

// The letter rows of the keyboard, each with the scan code of its first key.
struct LetterRow {
  std::string_view letters;
  std::uint16_t first_scan;
};
constexpr std::array<LetterRow, 3> LETTER_ROWS = {{
    {"QWERTYUIOP", 0x10},
    {"ASDFGHJKL", 0x1E},
    {"ZXCVBNM", 0x2C},
}};

struct ScanCode {
  std::uint16_t scan = 0;
  bool enhanced = false;
};

// "KeyQ" and "Digit1" name the keys by their US legends; the rest come from the table.
ScanCode scan_code(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key")) {
    for (const LetterRow& row : LETTER_ROWS) {
      const std::size_t at = row.letters.find(code[3]);
      if (at != std::string_view::npos) {
        return {static_cast<std::uint16_t>(row.first_scan + at), false};
      }
    }
    return {};
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    // 1 to 9 are 0x02 to 0x0A, and 0 follows 9.
    const int digit = code[5] == '0' ? 10 : code[5] - '0';
    return {static_cast<std::uint16_t>(0x01 + digit), false};
  }
  for (const PhysicalKey& key : PHYSICAL_KEYS) {
    if (key.code == code) {
      return {key.scan, key.enhanced};
    }
  }
  return {};
}

// Firefox gives three keys of the main block codes of its own.
std::uint16_t virtual_key(std::uint16_t key_code) {
  switch (key_code) {
  case 59: // semicolon
    return 0xBA;
  case 61: // equals
    return 0xBB;
  case 173: // minus
    return 0xBD;
  default:
    return key_code;
  }
}

// Follows the Ctrl and Alt keys' own events, and falls back on the event's flags when
// they disagree (a key pressed while the page had no focus): a Ctrl nobody saw go down
// counts as the left one.
void follow_held(const BrowserKey& key, BrowserHeldKeys& held) {
  if (key.code == "ControlLeft") {
    held.left_ctrl = key.down;
  } else if (key.code == "ControlRight") {
    held.right_ctrl = key.down;
  } else if (key.code == "AltLeft") {
    held.left_alt = key.down;
  } else if (key.code == "AltRight") {
    held.right_alt = key.down;
  }
  if ((key.modifiers & BROWSER_CTRL) == 0) {
    held.left_ctrl = held.right_ctrl = false;
  } else if (!held.left_ctrl && !held.right_ctrl) {
    held.left_ctrl = true;
  }
  if ((key.modifiers & BROWSER_ALT) == 0) {
    held.left_alt = held.right_alt = false;
  } else if (!held.left_alt && !held.right_alt) {
    held.left_alt = true;
  }
}

std::uint32_t control_state(const BrowserKey& key, const BrowserHeldKeys& held, bool enhanced) {
  std::uint32_t state = 0;
  state |= held.left_ctrl ? KEYSTATE_LEFT_CTRL : 0;
  state |= held.right_ctrl ? KEYSTATE_RIGHT_CTRL : 0;
  state |= held.left_alt ? KEYSTATE_LEFT_ALT : 0;
  state |= held.right_alt ? KEYSTATE_RIGHT_ALT : 0;
  if ((key.modifiers & BROWSER_ALT_GRAPH) != 0) {
    state |= KEYSTATE_RIGHT_ALT | KEYSTATE_LEFT_CTRL; // AltGr is Ctrl+Alt to a console
  }
  state |= (key.modifiers & BROWSER_SHIFT) != 0 ? KEYSTATE_SHIFT : 0;
  state |= (key.modifiers & BROWSER_CAPS_LOCK) != 0 ? KEYSTATE_CAPS_LOCK : 0;
  state |= (key.modifiers & BROWSER_NUM_LOCK) != 0 ? KEYSTATE_NUM_LOCK : 0;
  state |= (key.modifiers & BROWSER_SCROLL_LOCK) != 0 ? KEYSTATE_SCROLL_LOCK : 0;
  state |= enhanced ? KEYSTATE_ENHANCED : 0;
  return state;
}

// The console's character: what the key typed, changed as the console changes it with
// Ctrl or Alt held. The keys that type a control character are known by their codes.
std::uint8_t key_char(const BrowserKey& key, std::uint16_t vk, std::uint32_t state) {
  const bool ctrl = (state & CTRL_BITS) != 0;
  const bool alt = (state & ALT_BITS) != 0;
  const bool alt_graph = (key.modifiers & BROWSER_ALT_GRAPH) != 0;
  switch (vk) {
  case VKEY_RETURN:
    return ctrl && !alt ? 10 : 13;
  case VKEY_BACK:
    return ctrl && !alt ? 127 : 8;
  case VKEY_TAB:
    return 9;
  case VKEY_ESCAPE:
    return 27;
  default:
    break;
  }
  if (key.key_char < 0x20 || key.key_char == 0x7F) {
    return 0; // a named key ("ArrowUp", "F1", "Shift"), or a dead key
  }
  if (alt && vk >= VKEY_NUMPAD0 && vk <= VKEY_NUMPAD9) {
    return 0; // with Alt the keypad's digits make up a character code instead
  }
  const int byte = cp437_from_unicode(key.key_char);
  if (byte < 0) {
    return 0;
  }
  const auto ch = static_cast<std::uint8_t>(byte);
  if (alt_graph || !ctrl) {
    return ch;
  }
  return alt ? 0 : us_ctrl_char(ch); // Ctrl with Alt types nothing
}

// Keys that are the browser's whatever is held with them: reload, full screen,
// developer tools.
bool browser_key_alone(std::uint16_t vk) {
  return vk == 0x74 || vk == 0x7A || vk == 0x7B; // F5, F11, F12
}

// Keys that are the browser's with Ctrl: reload, close, new tab and window, reopen,
// quit, address bar, tab switching, zoom, copy, cut and paste.
bool browser_key_with_ctrl(std::uint16_t vk) {
  switch (vk) {
  case 'R':
  case 'W':
  case 'T':
  case 'N':
  case 'Q':
  case 'L':
  case 'C':
  case 'X':
  case 'V':
  case 0x2D: // Insert: copy
  case VKEY_TAB:
  case 0x21: // PgUp
  case 0x22: // PgDn
  case '0':
  case 0xBB: // = and +
  case 0xBD: // - and _
  case 0x6B: // keypad +
  case 0x6D: // keypad -
  case VKEY_NUMPAD0:
    return true;
  default:
    return false;
  }
}

// The next code point of UTF-8 text, or -1 for a malformed sequence (one byte skipped).
long next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) {
    return lead;
  }
  int length = 0;
  long cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3;
    cp = lead & 0x07;
  } else {
    return -1;
  }
  for (int i = 0; i < length; ++i) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      return -1;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return cp;
}

} // namespace

KeyEventRecord web_key_record(const BrowserKey& key, BrowserHeldKeys& held) {
  follow_held(key, held);
  const ScanCode scan = scan_code(key.code);
  KeyEventRecord record;
  record.key_down = key.down;
  record.repeat_count = 1;
  record.virtual_key = virtual_key(key.key_code);
  record.virtual_scan = scan.scan;
  record.control_state = control_state(key, held, scan.enhanced);
  record.ascii_char = key_char(key, record.virtual_key, record.control_state);
  return record;
}

bool web_key_is_browsers(const BrowserKey& key) {
  const std::uint16_t vk = virtual_key(key.key_code);
  const bool ctrl = (key.modifiers & BROWSER_CTRL) != 0;
  const bool alt = (key.modifiers & BROWSER_ALT) != 0;
  const bool shift = (key.modifiers & BROWSER_SHIFT) != 0;
  if ((key.modifiers & BROWSER_META) != 0 || browser_key_alone(vk) || web_key_is_paste(key)) {
    return true;
  }
  if (ctrl && shift && (vk == 'I' || vk == 'J' || vk == 'C' || vk == 'K')) {
    return true; // developer tools
  }
  if (alt && !ctrl && (vk == 0x25 || vk == 0x27 || vk == 0x73)) {
    return true; // back, forward, close window
  }
  return ctrl && !alt && browser_key_with_ctrl(vk);
}

bool web_key_is_paste(const BrowserKey& key) {
  const std::uint16_t vk = virtual_key(key.key_code);
  const std::uint32_t held = key.modifiers & (BROWSER_SHIFT | BROWSER_CTRL | BROWSER_ALT);
  return (vk == 'V' && held == BROWSER_CTRL) || (vk == 0x2D && held == BROWSER_SHIFT);
}

void web_paste_records(std::string_view utf8, std::vector<InputRecord>& records) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    const long cp = next_code_point(utf8, at);
    if (cp == '\r' && at < utf8.size() && utf8[at] == '\n') {
      ++at; // CR LF is one line break
    }
    KeyStroke stroke;
    if (cp == '\r' || cp == '\n') {
      stroke = us_named_stroke(ConsoleKey::enter, 0, true);
    } else if (cp == '\t') {
      stroke = us_named_stroke(ConsoleKey::tab, 0, true);
    } else if (cp < 0x20 || cp == 0x7F) {
      continue;
    } else if (cp < 0x80) {
      us_char_stroke(static_cast<std::uint8_t>(cp), 0, stroke);
    } else {
      const int byte = cp437_from_unicode(static_cast<char32_t>(cp));
      if (byte < 0) {
        continue;
      }
      stroke = KeyStroke{0, 0, static_cast<std::uint8_t>(byte), 0};
    }
    us_press(stroke, records);
  }
}
