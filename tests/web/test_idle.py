"""The page open with no key pressed costs next to no processor time: over 5 s, the
page's script time (DevTools Performance.getMetrics) grows by under 1 % of the wall
time, at the difficulty prompt and with a game waiting for its first key."""

import time
import unittest

from selenium.webdriver.common.keys import Keys

from web_page import PageTest

IDLE_SECONDS = 5.0
SHARE = 0.01


class IdleTest(PageTest):

    def metrics(self):
        values = self.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {m["name"]: m["value"] for m in values}

    def expect_idle(self, where):
        self.driver.execute_cdp_cmd("Performance.enable", {})
        try:
            before = self.metrics()
            # The measured span itself: nothing is waited for, the page is left alone.
            time.sleep(IDLE_SECONDS)
            after = self.metrics()
        finally:
            self.driver.execute_cdp_cmd("Performance.disable", {})
        wall = after["Timestamp"] - before["Timestamp"]
        script = after["ScriptDuration"] - before["ScriptDuration"]
        task = after["TaskDuration"] - before["TaskDuration"]
        print(f"\nidle {where}: {wall:.2f} s, script {script * 1000:.2f} ms "
              f"({100 * script / wall:.3f} %), tasks {task * 1000:.2f} ms "
              f"({100 * task / wall:.3f} %)")
        self.assertLess(script, SHARE * wall, f"script time while idle {where}")

    def test_idle_at_the_prompt(self):
        self.open_page()
        self.expect_idle("at the prompt")

    def test_idle_while_a_game_waits_for_a_key(self):
        self.open_page()
        self.type_keys("1", Keys.RETURN)
        self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "the board")
        self.expect_idle("in a game")


if __name__ == "__main__":
    unittest.main()
