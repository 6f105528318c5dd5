"""The line editor at the difficulty prompt, typed into with real key events: the
prompt's row as text and the cursor after each case, then a line edited into a valid
difficulty that starts the game it names."""

import unittest

from selenium.webdriver.common.keys import Keys

from web_page import ENGINES, PROMPT, PageTest

LEFT, RIGHT, HOME, END = Keys.LEFT, Keys.RIGHT, Keys.HOME, Keys.END
DELETE, BACKSPACE, ESCAPE, TAB = Keys.DELETE, Keys.BACKSPACE, Keys.ESCAPE, Keys.TAB

# Keys typed at the prompt, then the line as the row shows it and the cursor's offset
# in it.
CASES = [
    ("insert in the middle", ["abc", LEFT, LEFT, "X"], "aXbc", 2),
    ("Home, Delete", ["abc", HOME, DELETE], "bc", 0),
    ("End after Home", ["abc", HOME, RIGHT, END, "d"], "abcd", 4),
    ("Backspace in the middle", ["abcd", LEFT, LEFT, BACKSPACE], "acd", 1),
    ("Escape empties the line", ["abc", ESCAPE, "z"], "z", 1),
    ("nothing to the left of the start", [HOME, BACKSPACE, LEFT, "ab", RIGHT], "ab", 2),
    ("Delete at the end", ["ab", DELETE], "ab", 2),
    ("Tab to the next stop", ["a", TAB, "b"], "a       b", 9),
    ("é, which code page 437 has", ["x", "é", HOME, "é"], "éxé", 1),
    ("€, which code page 437 lacks", ["a", "€", "b"], "ab", 2),
]


class LineEditorTest(PageTest):
    engines = ENGINES

    def test_prompt_row(self):
        for name, keys, line, offset in CASES:
            with self.subTest(name):
                self.open_page()
                self.type_keys(*keys)
                self.wait_for_picture(
                    {"rows": [(PROMPT + line).ljust(80)] + [" " * 80] * 24, "cursor_row": 0,
                     "cursor_col": len(PROMPT) + offset, "cursor_visible": True},
                    f"the prompt after {name}", source="expected")

    def test_edited_line_is_the_difficulty(self):
        self.open_page()
        # "x2y" edited to "2": every barrier row of the board has 3 gaps.
        self.type_keys("x2y", HOME, DELETE, END, BACKSPACE)
        self.wait_until(lambda s: s["rows"][0] == (PROMPT + "2").ljust(80), "the edited line")
        self.type_keys(Keys.RETURN)
        screen = self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "the board")
        barriers = [row[10:30] for row in screen["rows"] if "-" in row]
        self.assertEqual([row.count(" ") for row in barriers], [3] * 10, "\n".join(barriers))


if __name__ == "__main__":
    unittest.main()
