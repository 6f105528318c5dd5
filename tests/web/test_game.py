"""Whole games in the page, with real key events: a game to each ending, every screen
equal to the in-memory console's picture of the same game. The page's game seeds itself
from its clock, so the seed is found from the first board and the keys to the ending
are planned by the native oracle on a model of the rules; a board from which the rules
allow no such game is played again."""

import unittest

from selenium.webdriver.common.keys import Keys

from web_page import ENGINE, ENGINES, WAIT_BOUND, PageTest, oracle

ENDING_LINES = ("You got that dog!", "The dog got away with it!")


class GameTest(PageTest):
    engines = ENGINES

    def play(self, ending, between_keys=None, burst=False):
        """Plays a planned game to the ending; `between_keys(i)` runs before key i. In a
        burst every key is typed at once, and only the last screens are compared."""
        difficulty = oracle("difficulty", ending)[0]

        def start():
            self.open_page()
            self.type_keys(difficulty, Keys.RETURN)
            return ()

        plan, screens = self.planned_game(ending, start)
        keys = plan["keys"]
        self.wait_for_picture(screens[0], "the first board")
        if burst and keys:
            self.type_keys(keys)
            self.wait_for_picture(screens[len(keys)], f"after the burst of keys {keys!r}")
        for i, key in enumerate("" if burst else keys):
            if between_keys is not None:
                between_keys(i)
            self.type_keys(key)
            self.wait_for_picture(screens[i + 1], f"after key {i + 1} of {keys!r}")
        if ending == "quit":
            self.assertEqual(len(screens), len(keys) + 1)
        else:
            self.assertEqual(len(screens), len(keys) + 2)
            self.assertTrue(any(line in row for row in screens[-2]["rows"] for line in ENDING_LINES))
            self.type_keys(plan["closing"], Keys.RETURN)
        self.expect_ended()
        # The quit key redraws the markers in place: its screen is checked once the
        # program has ended, as is the closing line's.
        self.wait_for_picture(screens[-1], "the screen the program left")

    def expect_ended(self):
        screen = self.wait_until(lambda s: s["state"] == "ended", "end of the program")
        self.assertEqual(screen["exit_status"], "0")
        notice = self.driver.find_element("id", "ended")
        self.assertTrue(notice.is_displayed(), "the end is not shown")
        self.assertIn("0", notice.text, "the end's notice does not give the exit status")

    def test_quit(self):
        self.play("quit")

    def test_catch(self):
        self.play("catch")

    def test_escape(self):
        self.play("escape")

    def test_keys_typed_ahead(self):
        """Every key of a game typed in one burst, faster than the page paints: none is
        lost, and the screen after the last is the in-memory console's."""
        self.play("catch", burst=True)

    def test_new_game_loads_nothing(self):
        self.play("quit")
        loaded = self.driver.execute_script(
            "return performance.getEntriesByType('resource').length")
        self.driver.find_element("id", "new-game").click()
        screen = self.wait_until(
            lambda s: s["state"] == "running" and any(r.startswith("Difficulty (1-10): ")
                                                      for r in s["rows"]),
            "difficulty prompt of the new game")
        self.assertIsNone(screen["exit_status"], "the new game still shows the old exit status")
        self.assertFalse(self.driver.find_element("id", "ended").is_displayed())
        self.assertEqual(
            self.driver.execute_script("return performance.getEntriesByType('resource').length"),
            loaded, "the new game fetched something")
        self.type_keys("1", Keys.RETURN)
        self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "board of the new game")

    def test_focus_lost_and_window_resized(self):
        """The quit game again, with the page's focus lost (another tab, then the console
        area blurred) and the browser window resized between keys."""
        driver = self.driver
        page = driver.current_window_handle

        def another_tab():
            had_focus = driver.execute_script(
                "window.focusEvents = [];"
                "addEventListener('blur', () => focusEvents.push('blur'));"
                "document.addEventListener('visibilitychange',"
                " () => focusEvents.push(document.visibilityState));"
                "return document.hasFocus()")
            # What each event says of the page behind another tab, or why an engine
            # cannot show it.
            cannot_show = {
                "blur": None if had_focus else f"{ENGINE} never gave the page the window's focus",
                "hidden": ("WebKitGTK's MiniBrowser keeps a page visible behind another tab"
                           if ENGINE == "webkit" else None),
            }
            expected = {event for event, why_not in cannot_show.items() if why_not is None}
            driver.switch_to.new_window("tab")
            driver.get("about:blank")
            driver.close()
            driver.switch_to.window(page)
            self.waited(lambda d: expected <= set(d.execute_script("return focusEvents")),
                        WAIT_BOUND)
            events = driver.execute_script("return focusEvents")
            for event, why_not in cannot_show.items():
                with self.subTest(f"{event} behind another tab"):
                    if why_not is not None:
                        self.skipTest(why_not)
                    self.assertIn(event, events, f"no {event} event behind another tab")
            driver.find_element("id", "console").click()

        def blurred():
            driver.execute_script("document.activeElement.blur()")
            self.assertNotEqual(driver.execute_script("return document.activeElement.id"),
                                "console")
            driver.find_element("id", "console").click()

        def resized(width, height):
            before = driver.execute_script("return innerWidth")
            driver.set_window_size(width, height)
            self.wait_until(lambda s: driver.execute_script("return innerWidth") != before,
                            f"window of {width} by {height}")

        disturbances = [another_tab, blurred, lambda: resized(420, 300),
                        lambda: resized(1400, 1000)]

        def between_keys(i):
            if i < len(disturbances):
                disturbances[i]()
                self.assertEqual(driver.execute_script("return document.activeElement.id"),
                                 "console", "the console area did not take the focus back")

        self.play("quit", between_keys)


if __name__ == "__main__":
    unittest.main()
