"""The page on emulated phones and tablets in Chromium, for the phone and fit tests:
the device's size, pixel ratio, touch and user agent through the DevTools protocol,
taps, and the keys of the two kinds of on-screen keyboard.

An Android keyboard names no key: each character comes as a keydown with keyCode 229,
the text committed as an input method commits it (Input.insertText), and a keyup with
229; Enter is a real key. An iOS keyboard sends real key events to the focused element.
"""

from web_page import LOAD_BOUND, PROMPT, PageTest, screen_text

PHONE_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
               "(KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36")

# width, height (CSS px), pixel ratio
DEVICES = {
    "portrait phone": (390, 844, 3),
    "landscape phone": (844, 390, 3),
    "tablet": (820, 1180, 2),
    "small phone": (320, 568, 2),
}

# The console's box, the controls' and the page's extent, and the console's font size.
LAYOUT_JS = """
const box = e => { if (!e || !e.getClientRects().length) return null;
                   const r = e.getBoundingClientRect();
                   return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; };
const c = document.getElementById('console');
return {console: box(c), controls: box(document.getElementById('controls')),
        font: parseFloat(getComputedStyle(c).fontSize),
        scroll_width: document.documentElement.scrollWidth,
        client_width: document.documentElement.clientWidth,
        client_height: document.documentElement.clientHeight,
        buttons: Array.from(document.querySelectorAll('#controls button'), b => {
          const r = b.getBoundingClientRect();
          return {key: b.dataset.key, width: r.width, height: r.height,
                  name: b.getAttribute('aria-label') || b.textContent.trim()}; })};
"""

# A US key as real key events give it: key, code, keyCode.
def real_key(step):
    if step == "enter":
        return dict(key="Enter", code="Enter", windowsVirtualKeyCode=13, text="\r")
    if step.isdigit():
        return dict(key=step, code="Digit" + step, windowsVirtualKeyCode=ord(step), text=step)
    return dict(key=step, code="Key" + step.upper(), windowsVirtualKeyCode=ord(step.upper()),
                text=step)


class PhoneTest(PageTest):
    """A test on an emulated touch device; the emulation ends with the test."""

    def setUp(self):
        super().setUp()
        self.agent = self.driver.execute_script("return navigator.userAgent")

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            for command, args in (("Emulation.clearDeviceMetricsOverride", {}),
                                  ("Emulation.setTouchEmulationEnabled", {"enabled": False}),
                                  ("Emulation.setUserAgentOverride", {"userAgent": self.agent})):
                self.driver.execute_cdp_cmd(command, args)

    def emulate(self, device):
        width, height, ratio = DEVICES[device] if isinstance(device, str) else device
        landscape = width > height
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 5})
        self.driver.execute_cdp_cmd("Emulation.setUserAgentOverride", {"userAgent": PHONE_AGENT})

    def open_device(self, device):
        """The page on the device, its key trace on, at the difficulty prompt."""
        self.emulate(device)
        self.driver.get(self.session.url + "?trace-keys")
        return self.wait_until(
            lambda s: s["state"] == "running" and s["rows"] and s["rows"][0].startswith(PROMPT),
            "the difficulty prompt", LOAD_BOUND)

    def layout(self):
        return self.driver.execute_script(LAYOUT_JS)

    def window_size(self, screen):
        """The console's window as the page shows it: columns by rows."""
        self.assertTrue(screen["rows"], screen_text(screen))
        widths = {len(row) for row in screen["rows"]}
        self.assertEqual(len(widths), 1, f"rows of different widths: {widths}")
        return f"{widths.pop()}x{len(screen['rows'])}"

    def tap(self, selector):
        """A finger's tap at the middle of the element."""
        x, y = self.driver.execute_script(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": kind, "touchPoints": points})

    def focused(self):
        return self.driver.execute_script("return document.activeElement.id")

    def android_key(self, step):
        if step == "enter":
            self.ios_key(step)
            return
        unnamed = dict(key="Unidentified", code="", windowsVirtualKeyCode=229)
        self.cdp_key("rawKeyDown", **unnamed)
        self.driver.execute_cdp_cmd("Input.insertText", {"text": step})
        self.cdp_key("keyUp", **unnamed)

    def ios_key(self, step):
        fields = real_key(step)
        self.cdp_key("keyDown", **fields)
        self.cdp_key("keyUp", **{k: v for k, v in fields.items() if k != "text"})

    def press_control(self, step):
        """A tap on the touch control of the key."""
        self.tap(f'#controls button[data-key="{step}"]')

    def key_trace(self):
        return self.driver.execute_script("return window.chaseKeyTrace")
