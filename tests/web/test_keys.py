"""Key records: for a table of keys pressed in the page (with ?trace-keys), the records
the page puts into the console's input equal those the Windows console gives for the
same keys on a US layout, as the native oracle takes them from the project's US
keyboard table.

Keys go through WebDriver's key actions, where the driver picks the event's key,
code and keyCode itself. In Chromium, Caps Lock and keypad 5 without Num Lock (Clear), which
WebDriver has no key for, and the right-hand Ctrl and Alt, whose keyCodes chromedriver
gets wrong, go through the DevTools protocol's Input.dispatchKeyEvent, described here
as Chromium reports them on a US keyboard.

Firefox and WebKitGTK take every key through WebDriver's actions, the right-hand Ctrl
and Alt too, which they report as a real keyboard would. They have no protocol beside
it, so the Caps Lock cases and keypad 5 without Num Lock are skipped there, saying so.

Headless Chromium cannot turn a lock on: the protocol's modifiers have no Caps Lock or
Num Lock bit, and KeyboardEvent.getModifierState('CapsLock') and ('NumLock') stay false
whatever is sent; nor do Firefox's and WebKitGTK's keys through WebDriver turn Num
Lock on. Where a case's records differ from the console's only in a lock's
bit that the browser never reported on, that part is skipped, saying so; every other
field of the case is still compared.
"""

import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from web_page import ENGINE, ENGINES, WAIT_BOUND, PageTest, oracle

# The steps of each case, in the oracle's words: "+shift"/"-shift" a modifier down or
# up, "caps" a press of Caps Lock, "numlock-on" the light the keys are typed with, any
# other step one key pressed and released.
CASES = [
    # Enter first, on an empty line: the prompt is asked again and no game starts.
    ("Enter", "enter"),
    ("a", "a"),
    ("z", "z"),
    ("Shift+a", "+shift a -shift"),
    ("Shift+m", "+shift m -shift"),
    ("Caps Lock, a", "caps a caps"),
    ("Caps Lock, Shift+a", "caps +shift a -shift caps"),
    ("1", "1"),
    ("0", "0"),
    ("Shift+1", "+shift 1 -shift"),
    ("'", "'"),
    ("/", "/"),
    ("Escape", "escape"),
    ("Backspace", "backspace"),
    ("Tab", "tab"),
    ("Shift+Tab", "+shift tab -shift"),
    ("Up", "up"),
    ("Down", "down"),
    ("Left", "left"),
    ("Right", "right"),
    ("Home", "home"),
    ("End", "end"),
    ("Page Up", "pgup"),
    ("Page Down", "pgdn"),
    ("Insert", "insert"),
    ("Delete", "delete"),
    ("Shift+Left", "+shift left -shift"),
    ("Ctrl+Home", "+ctrl home -ctrl"),
    *[(f"F{n}", f"f{n}") for n in range(1, 13)],
    ("Shift+F5", "+shift f5 -shift"),
    *[(f"keypad {n}, Num Lock on", f"numlock-on kp{n}") for n in range(10)],
    *[(f"keypad {n}, Num Lock off", f"kp{n}") for n in range(10)],
    ("Ctrl+a", "+ctrl a -ctrl"),
    ("Ctrl+z", "+ctrl z -ctrl"),
    ("right Ctrl+a", "+rctrl a -rctrl"),
    ("Alt+a", "+alt a -alt"),
    ("Alt+x", "+alt x -alt"),
    ("right Alt+x", "+ralt x -ralt"),
    ("Escape at the end", "escape"),
]

WEBDRIVER_KEYS = {
    # WebDriver's "Enter" is the keypad's; "Return" is the main block's Enter.
    "enter": Keys.RETURN, "escape": Keys.ESCAPE, "backspace": Keys.BACKSPACE, "tab": Keys.TAB,
    "up": Keys.UP, "down": Keys.DOWN, "left": Keys.LEFT, "right": Keys.RIGHT,
    "home": Keys.HOME, "end": Keys.END, "pgup": Keys.PAGE_UP, "pgdn": Keys.PAGE_DOWN,
    "insert": Keys.INSERT, "delete": Keys.DELETE,
    **{f"f{n}": getattr(Keys, f"F{n}") for n in range(1, 13)},
}
WEBDRIVER_MODIFIERS = {"shift": Keys.SHIFT, "ctrl": Keys.CONTROL, "alt": Keys.ALT,
                       "rctrl": "\ue051", "ralt": "\ue052"}
# The modifiers as the protocol sends them: key, code, keyCode, location, modifier bit.
# chromedriver's right-hand Control and Alt carry the keyCodes 163 and 165, which no
# browser reports for a real key (Chromium gives 17 and 18, as Windows browsers do), so
# they go through the protocol.
ALT_BIT, CTRL_BIT, SHIFT_BIT = 1, 2, 8
PROTOCOL_MODIFIERS = {
    "shift": ("Shift", "ShiftLeft", 16, 1, SHIFT_BIT),
    "rctrl": ("Control", "ControlRight", 17, 2, CTRL_BIT),
    "ralt": ("Alt", "AltRight", 18, 2, ALT_BIT),
}
# Steps that only the protocol gives as a real keyboard would.
PROTOCOL_STEPS = ("caps", "+rctrl", "+ralt")
# The keypad's digits with Num Lock, and WebDriver's keypad keys without it (the
# cursor keys of the keypad: Insert, End, Down, Page Down, Left, -, Right, Home, Up,
# Page Up). Keypad 5 without Num Lock has none.
KEYPAD_NUM_LOCK = {f"kp{n}": chr(0xE01A + n) for n in range(10)}
KEYPAD_NO_NUM_LOCK = {"kp0": "\ue05c", "kp1": "\ue056", "kp2": "\ue05b", "kp3": "\ue055",
                      "kp4": "\ue058", "kp6": "\ue05a", "kp7": "\ue057", "kp8": "\ue059",
                      "kp9": "\ue054"}

# Keys the browser would act on (scroll, move the focus, find), which the page keeps
# from it, and keys of the browser's own shortcuts (reload, developer tools), which it
# leaves alone.
KEPT_FROM_BROWSER = ("Tab", "Backspace", "'", "/", "ArrowUp", "ArrowDown", "ArrowLeft",
                     "ArrowRight", "PageUp", "PageDown")
BROWSER_SHORTCUTS = ("F5", "F12")

# Which lock each state bit of a record shows, as KeyboardEvent.getModifierState names it.
LOCK_BITS = {"CapsLock": 0x0080, "NumLock": 0x0020}

# Every key event the page sees: its lock states, and whether the page kept the
# browser from acting on it (read when the event has passed every listener).
WATCH_JS = """
window.seenKeys = [];
addEventListener('keydown', e => seenKeys.push({
    key: e.key, prevented: e.defaultPrevented,
    CapsLock: e.getModifierState('CapsLock'), NumLock: e.getModifierState('NumLock')}));
"""

TRACE_JS = "return window.chaseKeyTrace.slice()"
SETTLED_TRACE_JS = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done(window.chaseKeyTrace.slice())));
"""


class KeyRecordTest(PageTest):
    engines = ENGINES
    query = "?trace-keys"
    maxDiff = None

    def press(self, steps):
        if ENGINE == "chromium" and (any(step in PROTOCOL_STEPS for step in steps)
                                     or steps == ["kp5"]):
            self.press_by_protocol(steps)
            return
        if "caps" in steps:
            self.skipTest(f"WebDriver has no Caps Lock key, and {ENGINE} no other way to press one")
        if steps == ["kp5"]:
            self.skipTest(f"WebDriver's Clear is no key of the keypad, and {ENGINE} has no "
                          f"other way to press keypad 5 without Num Lock")
        actions = ActionChains(self.driver)
        num_lock = False
        for step in steps:
            if step == "numlock-on":
                num_lock = True
            elif step[0] in "+-" and len(step) > 1:
                key = WEBDRIVER_MODIFIERS[step[1:]]
                (actions.key_down if step[0] == "+" else actions.key_up)(key)
            elif step.startswith("kp"):
                actions.send_keys((KEYPAD_NUM_LOCK if num_lock else KEYPAD_NO_NUM_LOCK)[step])
            else:
                actions.send_keys(WEBDRIVER_KEYS.get(step, step))
        actions.perform()

    def press_by_protocol(self, steps):
        """The keys WebDriver lacks or misreports, as Chromium reports them for a US
        keyboard."""
        caps = False
        held = 0  # the protocol's modifier bits
        for step in steps:
            if step == "caps":
                for kind in ("rawKeyDown", "keyUp"):
                    self.cdp_key(kind, key="CapsLock", code="CapsLock", windowsVirtualKeyCode=20)
                caps = not caps
            elif step[0] in "+-" and len(step) > 1:
                key, code, key_code, location, bit = PROTOCOL_MODIFIERS[step[1:]]
                held = held | bit if step[0] == "+" else held & ~bit
                self.cdp_key("rawKeyDown" if step[0] == "+" else "keyUp", key=key, code=code,
                             windowsVirtualKeyCode=key_code, location=location, modifiers=held)
            elif step == "kp5":
                for kind in ("rawKeyDown", "keyUp"):
                    self.cdp_key(kind, key="Clear", code="Numpad5", windowsVirtualKeyCode=12,
                                 location=3, isKeypad=True)
            else:
                letter = step.upper() if caps != bool(held & SHIFT_BIT) else step.lower()
                fields = dict(key=letter, code="Key" + step.upper(),
                              windowsVirtualKeyCode=ord(step.upper()), modifiers=held)
                if held & (ALT_BIT | CTRL_BIT):
                    self.cdp_key("rawKeyDown", **fields)  # types no text
                else:
                    self.cdp_key("keyDown", text=letter, unmodifiedText=letter, **fields)
                self.cdp_key("keyUp", **fields)

    def test_records_match_the_console(self):
        expected_by_case = oracle("keys", stdin="\n".join(steps for _, steps in CASES) + "\n")
        self.open_page()
        self.driver.execute_script(WATCH_JS)
        for (name, steps), expected in zip(CASES, expected_by_case):
            with self.subTest(name):
                self.assertIsInstance(expected, list, expected)
                self.driver.execute_script("chaseKeyTrace.length = 0; seenKeys.length = 0")
                self.press(steps.split())
                # Too few records within the bound: the comparison below shows them.
                self.waited(lambda d: len(d.execute_script(TRACE_JS)) >= len(expected),
                            WAIT_BOUND)
                records = self.driver.execute_async_script(SETTLED_TRACE_JS)
                seen = self.driver.execute_script("return seenKeys")
                self.assertEqual(self.driver.execute_script("return document.activeElement.id"),
                                 "console", "the key took the focus from the console")
                self.assertEqual([key["key"] for key in seen
                                  if key["key"] in KEPT_FROM_BROWSER and not key["prevented"]],
                                 [], "keys left to the browser")
                self.assertEqual([key["key"] for key in seen
                                  if key["key"] in BROWSER_SHORTCUTS and key["prevented"]],
                                 [], "browser shortcuts kept from the browser")
                self.expect_records(records, expected, seen)

    def expect_records(self, records, expected, seen):
        unreported = 0
        for lock, bit in LOCK_BITS.items():
            expected_on = any(record["state"] & bit for record in expected)
            if expected_on and not any(key[lock] for key in seen):
                unreported |= bit
        if unreported and records != expected:
            self.assertEqual(record_lines(records, ~unreported), record_lines(expected, ~unreported))
            self.skipTest(f"the browser reported no lock (state bits {unreported:#x}) "
                          f"that the console's records show; all else matches")
        self.assertEqual(record_lines(records), record_lines(expected))


def record_lines(records, state_mask=~0):
    """Records as text, one a line, for a readable difference."""
    return [f"{'down' if r['down'] else 'up  '} repeat {r['repeat']} vk {r['vk']:#04x} "
            f"scan {r['scan']:#04x} ch {r['ch']:3} state {r['state'] & state_mask:#06x}"
            for r in records]


if __name__ == "__main__":
    unittest.main()
