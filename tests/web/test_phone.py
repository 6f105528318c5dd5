"""Whole games on emulated phones and a tablet, held upright and sideways: typed on an
Android keyboard, on an iOS keyboard, and played with the touch controls alone. Every
screen is the in-memory console's picture of the same game on a window of the size
the page chose, and every key reaches the game exactly once: the page's key trace
holds the US layout's records of the keys typed, each once."""

import unittest

from phone_page import DEVICES, PhoneTest
from web_page import oracle

# How each game is typed, and to which ending (the controls have no key for the
# closing line an ending asks for, so their game is quit).
WAYS = (("android", "catch"), ("ios", "escape"), ("touch", "quit"))


class PhoneGameTest(PhoneTest):

    def play(self, device, way, ending):
        typing = {"android": self.android_key, "ios": self.ios_key,
                  "touch": self.press_control}[way]
        difficulty = oracle("difficulty", ending)[0]
        steps = list(difficulty) + ["enter"]
        size = None

        def start():
            nonlocal size
            size = self.window_size(self.open_device(device))
            if way != "touch":
                self.tap("#console")
                self.assertEqual(self.focused(), "text-entry",
                                 "a tap on the console leaves the focus elsewhere")
            for step in steps:
                typing(step)
            return (size,)

        plan, screens = self.planned_game(ending, start)
        keys = plan["keys"]
        self.wait_for_picture(screens[0], f"the first board on {size}")
        for i, key in enumerate(keys):
            typing(key.lower())
            steps.append(key.lower())
            self.wait_for_picture(screens[i + 1], f"after key {i + 1} of {keys!r} on {size}")
        if ending != "quit":
            for step in list(plan["closing"]) + ["enter"]:
                typing(step)
                steps.append(step)
        self.wait_until(lambda s: s["state"] == "ended", "end of the program")
        self.wait_for_picture(screens[-1], "the screen the program left")
        expected = oracle("keys", stdin=" ".join(steps) + "\n")[0]
        if way != "touch":
            # The program ends on the last key's keydown: its keyup comes to no program.
            # A control's press gives both records at once.
            expected = expected[:-1]
        self.assertEqual(self.key_trace(), expected,
                         f"the key records of {steps} (each key once, in order)")

    def test_games(self):
        for device in DEVICES:
            for way, ending in WAYS:
                with self.subTest(device=device, way=way, ending=ending):
                    self.play(device, way, ending)

    def test_composed_text_and_edits(self):
        """Text an input method composes comes once, at the composition's end; a line
        break and a deletion the keyboard makes as edits are Enter and Backspace; the
        entry never keeps or shows text."""
        self.open_device("portrait phone")
        self.tap("#console")
        self.driver.execute_script("""
            const entry = document.getElementById('text-entry');
            const edit = (type, data) => entry.dispatchEvent(new InputEvent('beforeinput',
                {inputType: type, data: data, bubbles: true, cancelable: true}));
            entry.dispatchEvent(new CompositionEvent('compositionstart', {bubbles: true}));
            edit('insertCompositionText', '4');
            entry.dispatchEvent(new CompositionEvent('compositionend', {data: '4', bubbles: true}));
            edit('insertText', '2');
            edit('deleteContentBackward', null);
            edit('insertLineBreak', null);""")
        self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "the board")
        expected = oracle("keys", stdin="4 2 backspace enter\n")[0]
        self.assertEqual(self.key_trace(), expected)
        self.assertEqual(self.driver.execute_script(
            "return document.getElementById('text-entry').value"), "")


if __name__ == "__main__":
    unittest.main()
