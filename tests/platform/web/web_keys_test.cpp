// The page's key events as console key records: each event as a browser sends it for a
// key of the US layout gives the record the console gives for that key; the keys the
// browser keeps; pasted text.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/us_keyboard.h"
#include "platform/web/web_keys.h"
#include "tests/support/key_record_text.h"

namespace {

// The console's KEYSTATE bits under short names, so expected records read in console terms while
// the events carry BROWSER_* flags. CTRL and ALT are the left-hand keys.
constexpr std::uint32_t SHIFT = KEYSTATE_SHIFT;
constexpr std::uint32_t CTRL = KEYSTATE_LEFT_CTRL;
constexpr std::uint32_t ALT = KEYSTATE_LEFT_ALT;
constexpr std::uint32_t CAPS = KEYSTATE_CAPS_LOCK;
constexpr std::uint32_t NUM = KEYSTATE_NUM_LOCK;
constexpr std::uint32_t ENH = KEYSTATE_ENHANCED;

// Puts a stroke in the same text form record_text gives a converted record, so each case compares
// two strings. down chooses between the key down and the key up text.
std::string stroke_text(const KeyStroke& stroke, bool down = true) {
  return record_text(down, stroke.virtual_key, stroke.scan, stroke.ch, stroke.state);
}

// Asks the US layout for the stroke that types ch. A character it can't type fails the test, with
// the character printed, and a default stroke is returned. The cast keeps bytes above 127 from
// turning negative before they widen.
KeyStroke char_stroke(char ch, std::uint32_t modifiers = 0) {
  KeyStroke stroke;
  EXPECT_TRUE(us_char_stroke(static_cast<std::uint8_t>(ch), modifiers, stroke)) << ch;
  return stroke;
}

KeyStroke named(ConsoleKey key, std::uint32_t modifiers = 0, bool down = true) {
  return us_named_stroke(key, modifiers, down);
}

// A keydown (or keyup) as a browser reports it: keyCode, code, the key's character
// when it has one, modifier flags.
struct Event {
  // The browser's keyCode. Browsers can differ here, so the Firefox cases use codes of their own
  // for minus, equals and semicolon.
  std::uint16_t key_code;
  // The physical key's name. It separates left from right and keypad from main keys: keypad 8 with
  // Num Lock off has the Up keyCode 38 but code "Numpad8", and the case expects numpad8, not up.
  const char* code;
  // The character the key produced, or 0 for keys such as Enter, the arrows or the F keys.
  char32_t key_char;
  std::uint32_t modifiers;
  bool down = true;
};

// Each call uses a new BrowserHeldKeys, so no case sees modifiers held over from another. Held
// state is tested separately below.
KeyEventRecord convert(const Event& event) {
  BrowserHeldKeys held;
  return web_key_record({event.down, event.key_code, event.code, event.key_char, event.modifiers},
                        held);
}

TEST(WebKeys, EventsGiveTheConsolesRecordsOfTheUsLayout) {
  struct Case {
    const char* name;
    Event event;
    std::string expected;
  };
  // Most expected records come from the US layout helpers, so the test checks the browser mapping
  // against that layout's table. Note Caps Lock: 'A' with BROWSER_CAPS_LOCK is expected as the 'a'
  // stroke with CAPS, the key left unshifted and the lock given in the state. Cases written as
  // record_text spell out key, scan, character and state directly.
  std::vector<Case> cases = {
      {"a", {65, "KeyA", 'a', 0}, stroke_text(char_stroke('a'))},
      {"Shift+A", {65, "KeyA", 'A', BROWSER_SHIFT}, stroke_text(char_stroke('A'))},
      {"A with Caps Lock",
       {65, "KeyA", 'A', BROWSER_CAPS_LOCK},
       stroke_text(char_stroke('a', CAPS))},
      {"Shift+a with Caps Lock",
       {65, "KeyA", 'a', BROWSER_SHIFT | BROWSER_CAPS_LOCK},
       stroke_text(char_stroke('A', CAPS))},
      {"z", {90, "KeyZ", 'z', 0}, stroke_text(char_stroke('z'))},
      {"7", {55, "Digit7", '7', 0}, stroke_text(char_stroke('7'))},
      {"0", {48, "Digit0", '0', 0}, stroke_text(char_stroke('0'))},
      {"Shift+7", {55, "Digit7", '&', BROWSER_SHIFT}, stroke_text(char_stroke('&'))},
      {"slash", {191, "Slash", '/', 0}, stroke_text(char_stroke('/'))},
      {"apostrophe", {222, "Quote", '\'', 0}, stroke_text(char_stroke('\''))},
      {"space", {32, "Space", ' ', 0}, stroke_text(named(ConsoleKey::space))},
      {"Enter", {13, "Enter", 0, 0}, stroke_text(named(ConsoleKey::enter))},
      {"Ctrl+Enter", {13, "Enter", 0, BROWSER_CTRL}, stroke_text(named(ConsoleKey::enter, CTRL))},
      {"Escape", {27, "Escape", 0, 0}, stroke_text(named(ConsoleKey::escape))},
      {"Backspace", {8, "Backspace", 0, 0}, stroke_text(named(ConsoleKey::backspace))},
      {"Ctrl+Backspace",
       {8, "Backspace", 0, BROWSER_CTRL},
       stroke_text(named(ConsoleKey::backspace, CTRL))},
      {"Tab", {9, "Tab", 0, 0}, stroke_text(named(ConsoleKey::tab))},
      {"Shift+Tab", {9, "Tab", 0, BROWSER_SHIFT}, stroke_text(named(ConsoleKey::tab, SHIFT))},
      {"Up", {38, "ArrowUp", 0, 0}, stroke_text(named(ConsoleKey::up))},
      {"Down", {40, "ArrowDown", 0, 0}, stroke_text(named(ConsoleKey::down))},
      {"Left", {37, "ArrowLeft", 0, 0}, stroke_text(named(ConsoleKey::left))},
      {"Right", {39, "ArrowRight", 0, 0}, stroke_text(named(ConsoleKey::right))},
      {"Ctrl+Left", {37, "ArrowLeft", 0, BROWSER_CTRL}, stroke_text(named(ConsoleKey::left, CTRL))},
      {"Home", {36, "Home", 0, 0}, stroke_text(named(ConsoleKey::home))},
      {"End", {35, "End", 0, 0}, stroke_text(named(ConsoleKey::end))},
      {"PgUp", {33, "PageUp", 0, 0}, stroke_text(named(ConsoleKey::page_up))},
      {"PgDn", {34, "PageDown", 0, 0}, stroke_text(named(ConsoleKey::page_down))},
      {"Insert", {45, "Insert", 0, 0}, stroke_text(named(ConsoleKey::insert))},
      {"Delete", {46, "Delete", 0, 0}, stroke_text(named(ConsoleKey::del))},
      {"Num Lock",
       {144, "NumLock", 0, BROWSER_NUM_LOCK},
       record_text(true, 0x90, 0x45, 0, NUM | ENH)},
      {"keypad 8, Num Lock on",
       {104, "Numpad8", '8', BROWSER_NUM_LOCK},
       stroke_text(named(ConsoleKey::numpad8, NUM))},
      {"keypad 0, Num Lock on",
       {96, "Numpad0", '0', BROWSER_NUM_LOCK},
       stroke_text(named(ConsoleKey::numpad0, NUM))},
      {"keypad 8 (Up), Num Lock off",
       {38, "Numpad8", 0, 0},
       stroke_text(named(ConsoleKey::numpad8))},
      {"keypad 7 (Home), Num Lock off",
       {36, "Numpad7", 0, 0},
       stroke_text(named(ConsoleKey::numpad7))},
      {"keypad 5 (Clear), Num Lock off",
       {12, "Numpad5", 0, 0},
       stroke_text(named(ConsoleKey::clear))},
      {"keypad point (Del), Num Lock off",
       {46, "NumpadDecimal", 0, 0},
       record_text(true, 0x2E, 0x53, 0, 0)},
      {"Alt+keypad 6, Num Lock on",
       {102, "Numpad6", '6', BROWSER_ALT | BROWSER_NUM_LOCK},
       stroke_text(named(ConsoleKey::numpad6, ALT | NUM))},
      {"keypad Enter", {13, "NumpadEnter", 0, 0}, record_text(true, 0x0D, 0x1C, 13, ENH)},
      {"keypad slash", {111, "NumpadDivide", '/', 0}, record_text(true, 0x6F, 0x35, '/', ENH)},
      {"keypad star", {106, "NumpadMultiply", '*', 0}, record_text(true, 0x6A, 0x37, '*', 0)},
      {"Ctrl+G", {71, "KeyG", 'g', BROWSER_CTRL}, stroke_text(char_stroke('g', CTRL))},
      {"Ctrl+Shift+G",
       {71, "KeyG", 'G', BROWSER_CTRL | BROWSER_SHIFT},
       stroke_text(char_stroke('G', CTRL))},
      {"Ctrl+[", {219, "BracketLeft", '[', BROWSER_CTRL}, stroke_text(char_stroke('[', CTRL))},
      {"Ctrl+2", {50, "Digit2", '2', BROWSER_CTRL}, stroke_text(char_stroke('2', CTRL))},
      {"Alt+G", {71, "KeyG", 'g', BROWSER_ALT}, stroke_text(char_stroke('g', ALT))},
      {"Ctrl+Alt+G",
       {71, "KeyG", 'g', BROWSER_CTRL | BROWSER_ALT},
       stroke_text(char_stroke('g', CTRL | ALT))},
      {"Shift down", {16, "ShiftLeft", 0, BROWSER_SHIFT}, stroke_text(named(ConsoleKey::shift))},
      {"Shift up",
       {16, "ShiftLeft", 0, 0, false},
       stroke_text(named(ConsoleKey::shift, SHIFT, false), false)},
      {"Ctrl down", {17, "ControlLeft", 0, BROWSER_CTRL}, stroke_text(named(ConsoleKey::control))},
      {"right Ctrl down",
       {17, "ControlRight", 0, BROWSER_CTRL},
       stroke_text(named(ConsoleKey::control, KEYSTATE_RIGHT_CTRL))},
      {"right Alt down",
       {18, "AltRight", 0, BROWSER_ALT},
       stroke_text(named(ConsoleKey::alt, KEYSTATE_RIGHT_ALT))},
      {"g up", {71, "KeyG", 'g', 0, false}, stroke_text(char_stroke('g'), false)},
      // Characters of other layouts: é is in code page 437 (0x82), € is not.
      {"é (French 2)", {50, "Digit2", U'é', 0}, record_text(true, 0x32, 0x03, 0x82, 0)},
      {"€ (AltGr+E)",
       {69, "KeyE", U'€', BROWSER_ALT_GRAPH},
       record_text(true, 0x45, 0x12, 0, KEYSTATE_RIGHT_ALT | CTRL)},
      // Firefox's own codes of three keys.
      {"minus (Firefox)", {173, "Minus", '-', 0}, stroke_text(char_stroke('-'))},
      {"equals (Firefox)", {61, "Equal", '=', 0}, stroke_text(char_stroke('='))},
      {"semicolon (Firefox)", {59, "Semicolon", ';', 0}, stroke_text(char_stroke(';'))},
  };
  // Names in the same order as ConsoleKey::f1 onward, so index n serves both the event and the
  // expected key.
  static const char* const F_CODES[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                        "F7", "F8", "F9", "F10", "F11", "F12"};
  for (int n = 0; n < 12; ++n) {
    // Relies on f1 to f12 being consecutive enumerators. For example, n = 4 gives f5 with keyCode
    // 0x70 + 4 = 0x74.
    const auto key = static_cast<ConsoleKey>(static_cast<int>(ConsoleKey::f1) + n);
    cases.push_back({F_CODES[n],
                     {static_cast<std::uint16_t>(0x70 + n), F_CODES[n], 0, 0},
                     stroke_text(named(key))});
  }
  // One F key with a modifier, added after the loop.
  cases.push_back(
      {"Shift+F1", {0x70, "F1", 0, BROWSER_SHIFT}, stroke_text(named(ConsoleKey::f1, SHIFT))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyEventRecord record = convert(c.event);
    EXPECT_EQ(record_text(record), c.expected);
    // Every converted event counts as a single press.
    EXPECT_EQ(record.repeat_count, 1);
  }
}

// An event only says that a Ctrl or an Alt is held; the console says which.
TEST(WebKeys, LeftAndRightModifiersFollowTheirOwnKeys) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    // Compared with the control_state of the last record only, after all the case's events have
    // run.
    std::uint32_t last_state;
  };
  // The event flags decide whether any Ctrl or Alt counts as held, and the held set decides which
  // one. A Ctrl flag with no Ctrl key seen gives left Ctrl, and a seen right Ctrl whose flag has
  // gone gives no Ctrl at all.
  const Case cases[] = {
      {"right Ctrl, then G",
       {{17, "ControlRight", 0, BROWSER_CTRL}, {71, "KeyG", 'g', BROWSER_CTRL}},
       KEYSTATE_RIGHT_CTRL},
      {"both Ctrl keys, then G",
       {{17, "ControlLeft", 0, BROWSER_CTRL},
        {17, "ControlRight", 0, BROWSER_CTRL},
        {71, "KeyG", 'g', BROWSER_CTRL}},
       KEYSTATE_LEFT_CTRL | KEYSTATE_RIGHT_CTRL},
      {"right Alt released, left still down",
       {{18, "AltLeft", 0, BROWSER_ALT},
        {18, "AltRight", 0, BROWSER_ALT},
        {18, "AltRight", 0, BROWSER_ALT, false},
        {71, "KeyG", 'g', BROWSER_ALT}},
       KEYSTATE_LEFT_ALT},
      {"Ctrl that went down unseen", {{71, "KeyG", 'g', BROWSER_CTRL}}, KEYSTATE_LEFT_CTRL},
      {"right Ctrl released unseen",
       {{17, "ControlRight", 0, BROWSER_CTRL}, {71, "KeyG", 'g', 0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One held set for all of a case's events, unlike convert, so earlier downs and ups shape the
    // later record.
    BrowserHeldKeys held;
    KeyEventRecord record;
    for (const Event& e : c.events) {
      // Each call replaces record, so the check below sees only the last event's result.
      record = web_key_record({e.down, e.key_code, e.code, e.key_char, e.modifiers}, held);
    }
    EXPECT_EQ(record.control_state, c.last_state);
  }
}

TEST(WebKeys, TheBrowserKeepsItsOwnShortcutsOnly) {
  struct Case {
    const char* name;
    std::uint16_t key_code;
    std::uint32_t modifiers;
    bool browsers;
  };
  // Browser shortcuts stay with the browser, but keys that would only scroll, move focus, go back
  // or start quick find go to the console. Insert alone goes to the console, while Shift+Insert
  // and Ctrl+Insert stay with the browser. Ctrl+Alt+R goes to the console, unlike Ctrl+R.
  const Case cases[] = {
      {"F5 (reload)", 0x74, 0, true},
      {"Ctrl+R (reload)", 'R', BROWSER_CTRL, true},
      {"Ctrl+W (close)", 'W', BROWSER_CTRL, true},
      {"Ctrl+T (new tab)", 'T', BROWSER_CTRL, true},
      {"Ctrl+= (zoom in)", 0xBB, BROWSER_CTRL, true},
      {"Ctrl+- (zoom out)", 0xBD, BROWSER_CTRL, true},
      {"Ctrl+0 (zoom reset)", '0', BROWSER_CTRL, true},
      {"F11 (full screen)", 0x7A, 0, true},
      {"F12 (developer tools)", 0x7B, 0, true},
      {"Ctrl+Shift+I (developer tools)", 'I', BROWSER_CTRL | BROWSER_SHIFT, true},
      {"Ctrl+V (paste)", 'V', BROWSER_CTRL, true},
      {"Shift+Insert (paste)", 0x2D, BROWSER_SHIFT, true},
      {"Ctrl+Insert (copy)", 0x2D, BROWSER_CTRL, true},
      {"Insert", 0x2D, 0, false},
      {"Ctrl+Tab (next tab)", 0x09, BROWSER_CTRL, true},
      {"Alt+Left (back)", 0x25, BROWSER_ALT, true},
      {"Alt+F4 (close window)", 0x73, BROWSER_ALT, true},
      {"Cmd+Q", 'Q', BROWSER_META, true},
      {"Up (would scroll)", 0x26, 0, false},
      {"Down", 0x28, 0, false},
      {"space (would scroll)", 0x20, 0, false},
      {"Backspace (would go back)", 0x08, 0, false},
      {"Tab (would move focus)", 0x09, 0, false},
      {"apostrophe (quick find)", 0xDE, 0, false},
      {"slash (quick find)", 0xBF, 0, false},
      {"F1", 0x70, 0, false},
      {"F3", 0x72, 0, false},
      {"G", 'G', 0, false},
      {"Ctrl+G", 'G', BROWSER_CTRL, false},
      {"Alt+G", 'G', BROWSER_ALT, false},
      {"Ctrl+Alt+R", 'R', BROWSER_CTRL | BROWSER_ALT, false},
      {"Escape", 0x1B, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The event has an empty code and no character, so in these cases only keyCode and the
    // modifier flags are there to decide.
    EXPECT_EQ(web_key_is_browsers({true, c.key_code, "", 0, c.modifiers}), c.browsers);
  }
}

// Converts pasted UTF-8 into records and fails the test on any record that isn't a key event.
std::vector<std::string> paste_texts(std::string_view utf8) {
  std::vector<InputRecord> records;
  web_paste_records(utf8, records);
  std::vector<std::string> texts;
  for (const InputRecord& record : records) {
    EXPECT_EQ(record.event_type, EVENT_KEY);
    texts.push_back(record_text(record.key));
  }
  return texts;
}

// Each character a key down and up.
std::vector<std::string> presses(const std::vector<KeyStroke>& strokes) {
  // Each stroke yields its key down text followed by its key up text.
  std::vector<std::string> texts;
  for (const KeyStroke& stroke : strokes) {
    texts.push_back(stroke_text(stroke, true));
    texts.push_back(stroke_text(stroke, false));
  }
  return texts;
}

TEST(WebKeys, PastedTextArrivesAsTypedCharacters) {
  // One Enter stroke stands for every line break: CR LF, a lone LF and a lone CR each give one
  // Enter.
  const KeyStroke enter = named(ConsoleKey::enter);
  // é has no key on the US layout, so its stroke is built by hand from 0x82, é's code page 437
  // byte, with zeros elsewhere.
  const KeyStroke no_key_e_acute{0, 0, 0x82, 0};
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<std::string> records;
  };
  // Characters outside code page 437, control characters other than tab and line breaks, and
  // malformed UTF-8 are dropped, and the text after them still arrives. The strings are split
  // before "b" so that "\x7F" and "\xC3" don't take the b in as another hex digit.
  const Case cases[] = {
      {"letters and digits", "gH5",
       presses({char_stroke('g'), char_stroke('H'), char_stroke('5')})},
      {"line breaks of every kind", "1\r\n2\n3\r4",
       presses({char_stroke('1'), enter, char_stroke('2'), enter, char_stroke('3'), enter,
                char_stroke('4')})},
      {"a tab", "a\tb", presses({char_stroke('a'), named(ConsoleKey::tab), char_stroke('b')})},
      {"a character no key types", "\xC3\xA9", presses({no_key_e_acute})},
      {"a character code page 437 lacks", "x\xE2\x82\xACy",
       presses({char_stroke('x'), char_stroke('y')})},
      {"other control characters",
       "a\x07\x7F"
       "b",
       presses({char_stroke('a'), char_stroke('b')})},
      {"malformed bytes",
       "a\xFF\xC3"
       "b\xE2\x82",
       presses({char_stroke('a'), char_stroke('b')})},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paste_texts(c.text), c.records);
  }
}

} // namespace
