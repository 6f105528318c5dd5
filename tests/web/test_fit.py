"""The console fits the screen it is on: no sideways scrolling from a small phone to a
desktop window, the board and the touch controls both on the screen and apart, the
controls large enough for a finger and named for a screen reader, legible text on a
phone held upright, and a rotation mid-game that shows the board whole on the new
window, as the in-memory console shows the same game on a window of that size."""

import unittest

from phone_page import DEVICES, PhoneTest
from web_page import WAIT_BOUND, oracle

# Viewports that are no touch device: a desktop's window.
DESKTOP = (1280, 900, 1)
# Lighthouse's legible size, for a phone held upright.
LEGIBLE_PX = 12
TARGET_PX = 44


class FitTest(PhoneTest):

    def open_desktop(self, width, height, ratio):
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
        self.driver.get(self.session.url)
        return self.wait_until(lambda s: s["state"] == "running" and s["rows"], "the prompt")

    def expect_fit(self, what, touch):
        for step in ("1", "enter"):
            if touch:
                self.press_control(step)
            else:
                self.ios_key(step)
        screen = self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "the board")
        size = self.window_size(screen)
        columns, rows = (int(n) for n in size.split("x"))
        self.assertTrue(31 <= columns <= 80 and 22 <= rows <= 25, f"{what}: a window of {size}")
        layout = self.layout()
        box, view = layout["console"], (layout["client_width"], layout["client_height"])
        self.assertLessEqual(layout["scroll_width"], layout["client_width"],
                             f"{what} scrolls sideways: {layout}")
        self.assertTrue(box["left"] >= 0 and box["top"] >= 0 and box["right"] <= view[0]
                        and box["bottom"] <= view[1], f"{what}: the console is off the screen: "
                        f"{box} in {view}")
        if not touch:
            self.assertIsNone(layout["controls"], f"{what} shows touch controls")
            return layout, size
        controls = layout["controls"]
        self.assertIsNotNone(controls, f"{what} shows no touch controls")
        self.assertTrue(controls["left"] >= 0 and controls["top"] >= 0
                        and controls["right"] <= view[0] and controls["bottom"] <= view[1],
                        f"{what}: the controls are off the screen: {controls} in {view}")
        apart = (controls["left"] >= box["right"] or controls["right"] <= box["left"]
                 or controls["top"] >= box["bottom"] or controls["bottom"] <= box["top"])
        self.assertTrue(apart, f"{what}: the controls cover the console: {controls}, {box}")
        for button in layout["buttons"]:
            self.assertGreaterEqual(min(button["width"], button["height"]), TARGET_PX,
                                    f"{what}: the {button['key']} button")
            self.assertTrue(button["name"], f"{what}: the {button['key']} button has no name")
        missing = {"g", "h", "q", "enter", *"0123456789"} - {b["key"] for b in layout["buttons"]}
        self.assertFalse(missing, f"{what}: no control for the keys {missing}")
        return layout, size

    def test_every_device_fits(self):
        for device in DEVICES:
            with self.subTest(device=device):
                self.open_device(device)
                layout, size = self.expect_fit(device, touch=True)
                if device == "portrait phone":
                    self.assertGreaterEqual(layout["font"], LEGIBLE_PX, f"{size}: {layout}")
        with self.subTest(device="desktop"):
            self.open_desktop(*DESKTOP)
            layout, size = self.expect_fit("a desktop window", touch=False)
            self.assertEqual(size, "80x25", "a desktop's window has room for 80 by 25")

    def test_rotation_mid_game(self):
        """A quit game on a phone turned from upright to sideways after its second move:
        from then on every screen is the in-memory console's on the landscape window."""
        difficulty = oracle("difficulty", "quit")[0]
        upright = self.open_device("portrait phone")
        for step in list(difficulty) + ["enter"]:
            self.press_control(step)
        self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "the first board")
        board = self.settled_screen()
        stdin = "\n".join(board["rows"]) + "\n"
        plan, *screens = oracle("game", "quit", self.window_size(upright), stdin=stdin)
        if plan["keys"] is None:
            self.skipTest(f"no quit game from this board: {plan['why']}")
        keys = plan["keys"]
        turned = min(2, len(keys) - 1)  # the last key ends the game
        for i, key in enumerate(keys[:turned]):
            self.press_control(key.lower())
            self.wait_for_picture(screens[i + 1], f"upright, after key {i + 1} of {keys!r}")
        self.emulate("landscape phone")
        sizes = {}

        def resized(driver):
            sizes["now"] = driver.execute_script(
                "const c = document.getElementById('console').style;"
                "return c.getPropertyValue('--columns') + 'x' + c.getPropertyValue('--rows')")
            return sizes["now"] != self.window_size(upright)

        self.assertTrue(self.waited(resized, WAIT_BOUND),
                        f"the rotation changed no size: {sizes.get('now')}")
        size = sizes["now"]
        sideways = self.wait_until(
            lambda s: {f"{len(row)}x{len(s['rows'])}" for row in s["rows"]} == {size},
            f"the {size} window painted whole")
        plan, *screens = oracle("game", "quit", self.window_size(sideways), stdin=stdin)
        self.wait_for_picture(screens[turned], "sideways, the board after the rotation")
        for i, key in enumerate(keys[turned:], start=turned):
            self.press_control(key.lower())
            self.wait_for_picture(screens[i + 1], f"sideways, after key {i + 1} of {keys!r}")
        self.wait_until(lambda s: s["state"] == "ended", "the end of the program")


if __name__ == "__main__":
    unittest.main()
