"""The built page in a browser, for the browser tests and the figures.

One static server (python3 -m http.server) and one browser serve every test of a run;
each test opens the page afresh. The browser is $CHASE_BROWSER: headless Chromium
through chromedriver (the default), headless Firefox over WebDriver BiDi (its own
client, bidi_driver.py), or WebKitGTK's MiniBrowser through WebKitWebDriver (under an X
server: tools/test-web runs it in xvfb-run). A test class names the engines it runs in
(`engines`); by default Chromium only, since DevTools is Chromium's. The page's console
is read as text: the 25 row elements, the cursor attributes, the state of the program.
Every wait is for a condition of the page, with a bound, never a fixed pause.
"""

import atexit
import glob
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions

from bidi_driver import FirefoxBiDi

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB_DIR = os.environ.get("CHASE_WEB_DIR", os.path.join(ROOT, "build", "web"))
ORACLE = os.environ.get(
    "CHASE_WEB_ORACLE", os.path.join(ROOT, "build", "test", "tests", "web", "web_game_oracle"))

# The longest wait for the page to show what a key should have made of it.
WAIT_BOUND = 5.0
# The longest wait for the page to load and run.
LOAD_BOUND = 20.0
PROMPT = "Difficulty (1-10): "

ENGINES = ("chromium", "firefox", "webkit")
ENGINE = os.environ.get("CHASE_BROWSER", "chromium")

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run",
]

# The page's console, its cursor and the program's state, in one call.
SCREEN_JS = """
const c = document.getElementById('console');
const rows = c ? Array.from(c.querySelectorAll(':scope > .row'), r => r.textContent) : [];
return {rows: rows,
        cursor_row: c ? Number(c.dataset.cursorRow) : null,
        cursor_col: c ? Number(c.dataset.cursorCol) : null,
        cursor_visible: c ? c.dataset.cursorVisible === 'true' : null,
        state: document.body.dataset.state || null,
        exit_status: c && c.dataset.exitStatus !== undefined ? c.dataset.exitStatus : null};
"""

# The same once two animation frames have passed, so that whatever the page had to
# paint has been painted.
SETTLED_SCREEN_JS = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done((() => {%s})())));
""" % SCREEN_JS

LAST_TASKS_JS = """
const done = arguments[arguments.length - 1];
setTimeout(() => {
  const bound = setTimeout(done, 500);
  requestAnimationFrame(() => requestAnimationFrame(() => { clearTimeout(bound); done(); }));
}, 0);
"""

# WebKitWebDriver gives no log of the page, so for WebKit the served page runs this
# first: it keeps what the page logged as an error or threw.
ERROR_RECORD_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_errors.js")
ERROR_RECORD_TAG = '<script src="page_errors.js"></script>'
TAKE_RECORDED_ERRORS_JS = "return window.chasePageErrors ? window.chasePageErrors.splice(0) : []"

_session = None


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Session:
    """The static server over the built page and the browser, for the whole run."""

    def __init__(self):
        if ENGINE not in ENGINES:
            raise RuntimeError(f"CHASE_BROWSER={ENGINE}: not one of {', '.join(ENGINES)}")
        if not os.path.exists(os.path.join(WEB_DIR, "index.html")):
            raise unittest.SkipTest(f"no page built in {WEB_DIR} (make web)")
        # The browser's profile, and in WebKit the copy of the page it is served.
        self.profile = tempfile.mkdtemp(prefix=f"chase-{ENGINE}-")
        served = WEB_DIR if ENGINE != "webkit" else self.page_recording_errors()
        self.port = _free_port()
        self.server = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "-d", served,
             str(self.port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = f"http://127.0.0.1:{self.port}/"
        deadline = time.monotonic() + LOAD_BOUND
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if self.server.poll() is not None or time.monotonic() > deadline:
                    self.server.terminate()
                    shutil.rmtree(self.profile, ignore_errors=True)
                    raise RuntimeError("the static server did not start")
                time.sleep(0.05)
        try:
            self.driver = {"chromium": self.chromium, "firefox": self.firefox,
                           "webkit": self.webkit}[ENGINE]()
        except Exception:
            self.server.terminate()
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(LOAD_BOUND)

    def page_recording_errors(self):
        """A copy of the built page whose index.html runs the error record first."""
        served = os.path.join(self.profile, "page")
        shutil.copytree(WEB_DIR, served)
        shutil.copy(ERROR_RECORD_JS, served)
        index = os.path.join(served, "index.html")
        with open(index, encoding="utf-8") as page:
            html = page.read()
        head = re.search(r"<head\b[^>]*>", html)
        if head is None:
            raise RuntimeError(f"{index} has no head for the error record")
        with open(index, "w", encoding="utf-8") as page:
            page.write(f"{html[:head.end()]}\n{ERROR_RECORD_TAG}{html[head.end():]}")
        return served

    def chromium(self):
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + [f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
        return webdriver.Chrome(service=service, options=options)

    def firefox(self):
        return FirefoxBiDi(shutil.which("firefox-esr") or shutil.which("firefox") or "firefox",
                           LOAD_BOUND)

    def webkit(self):
        browsers = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser"))
        if not browsers:
            raise RuntimeError("no WebKitGTK MiniBrowser (tools/ensure-deps web-test)")
        options = WebKitOptions()
        options.binary_location = browsers[-1]
        options.add_argument("--automation")
        # Selenium's WebKitGTK driver still passes capabilities it has deprecated itself.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            return webdriver.WebKitGTK(
                executable_path=shutil.which("WebKitWebDriver") or "WebKitWebDriver",
                options=options, service_log_path=os.devnull)

    def errors_before_leaving(self):
        """What the page logged as an error or threw, where only the page can tell."""
        if ENGINE != "webkit":
            return []
        return self.driver.execute_script(TAKE_RECORDED_ERRORS_JS) or []

    def errors_logged(self):
        """The errors in the browser's log since the last call."""
        if ENGINE == "chromium":
            return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        if ENGINE == "firefox":
            return [f"{e.get('type')}: {e.get('text')}" for e in self.driver.log_entries()
                    if e.get("level") == "error"]
        return []

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.server.terminate()
            self.server.wait()
            shutil.rmtree(self.profile, ignore_errors=True)


def session():
    global _session
    if _session is None:
        _session = Session()
        atexit.register(_session.close)
    return _session


def screen_text(screen):
    """The rows that are not blank, numbered from 0, and the cursor and state."""
    rows = "\n".join(f"{i:2}|{row}|" for i, row in enumerate(screen.get("rows", []))
                     if row.strip())
    return (f"{rows}\ncursor {screen.get('cursor_row')},{screen.get('cursor_col')} "
            f"visible {screen.get('cursor_visible')}, state {screen.get('state')}")


def same_picture(screen, expected):
    return all(screen.get(k) == expected[k]
               for k in ("rows", "cursor_row", "cursor_col", "cursor_visible"))


class PageTest(unittest.TestCase):
    """A test on the page, in the engines it names: the browser's log is drained first,
    and any error the page logged or threw while the test ran fails it."""

    query = ""
    engines = ("chromium",)

    @classmethod
    def setUpClass(cls):
        if ENGINE not in cls.engines:
            raise unittest.SkipTest(f"runs in {' and '.join(cls.engines)} only")

    def setUp(self):
        self.session = session()
        self.driver = self.session.driver
        self.session.errors_logged()

    def tearDown(self):
        # What the page still had to do (a task, two frames, or half a second when it
        # paints no frames) runs before it is left; leaving it shows errors of its
        # unloading too, where the browser keeps a log. The errors are the run's
        # browser's, whatever site a test has served the page from.
        self.driver.execute_async_script(LAST_TASKS_JS)
        errors = session().errors_before_leaving()
        self.driver.get("about:blank")
        errors += session().errors_logged()
        if errors:
            self.fail(f"the page logged errors in {ENGINE}:\n" + "\n".join(errors))

    # --- The page --------------------------------------------------------------

    def open_page(self, query=None):
        """Loads the page afresh and waits for the difficulty prompt."""
        self.driver.get(self.session.url + (self.query if query is None else query))
        screen = self.wait_until(
            lambda s: s["state"] == "running" and s["rows"] and s["rows"][0].startswith(PROMPT),
            "the difficulty prompt", LOAD_BOUND)
        self.assertEqual(len(screen["rows"]), 25, screen_text(screen))
        self.assertTrue(all(len(row) == 80 for row in screen["rows"]), screen_text(screen))
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "console",
                         "the console area has no focus after loading")
        return screen

    def screen(self):
        return self.driver.execute_script(SCREEN_JS)

    def settled_screen(self):
        return self.driver.execute_async_script(SETTLED_SCREEN_JS)

    def wait_until(self, condition, what, bound=WAIT_BOUND):
        """The page's screen once the condition holds; fails with the last one seen."""
        seen = {}

        def check(driver):
            seen["screen"] = driver.execute_script(SCREEN_JS)
            return condition(seen["screen"])

        if not self.waited(check, bound):
            self.fail(f"no {what} within {bound} s; the page shows:\n" +
                      screen_text(seen.get("screen", {})))
        return seen["screen"]

    def wait_for_picture(self, expected, what, source="the in-memory console"):
        """Waits until the page shows the expected rows and cursor."""
        seen = {}

        def check(driver):
            seen["screen"] = driver.execute_script(SCREEN_JS)
            return same_picture(seen["screen"], expected)

        if not self.waited(check, WAIT_BOUND):
            self.fail(f"{what}: the page shows\n{screen_text(seen.get('screen', {}))}\n"
                      f"{source}\n{screen_text(expected)}")
        return seen["screen"]

    def planned_game(self, ending, start, attempts=6):
        """A game to the ending planned by the oracle from the first board of a game that
        start() begins; start returns the oracle's further arguments (the window's size,
        or none). The page's game seeds itself from its clock, so a board from which the
        rules allow no such game is played again. The plan and the game's screens."""
        for _ in range(attempts):
            arguments = start()
            # The board is drawn in one go: once "K" shows, the rest is there too.
            self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "first board")
            board = self.settled_screen()
            plan, *screens = oracle("game", ending, *arguments,
                                    stdin="\n".join(board["rows"]) + "\n")
            if plan["keys"] is not None:
                return plan, screens
        self.fail(f"no game to the {ending} from {attempts} boards ({plan['why']}); "
                  f"the last:\n{screen_text(board)}")

    def waited(self, condition, bound):
        """Whether the condition (given the driver) held within the bound."""
        try:
            WebDriverWait(self.driver, bound, poll_frequency=0.01).until(condition)
            return True
        except TimeoutException:
            return False

    def type_keys(self, *keys):
        """Each key down and up through WebDriver's key actions, to the focused element."""
        ActionChains(self.driver).send_keys(*keys).perform()

    def cdp_key(self, kind, **fields):
        """One key event through the DevTools protocol (keyDown, rawKeyDown, keyUp)."""
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", dict(type=kind, **fields))


# --- The native oracle -------------------------------------------------------------

def oracle(*args, stdin=""):
    """The oracle program's lines, each a JSON value."""
    if not os.access(ORACLE, os.X_OK):
        raise unittest.SkipTest(f"no oracle program at {ORACLE} (make test-web builds it)")
    done = subprocess.run([ORACLE, *args], input=stdin, capture_output=True, text=True,
                          timeout=60, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{ORACLE} {' '.join(args)} failed ({done.returncode}):\n"
                           f"{done.stdout}{done.stderr}")
    return [json.loads(line) for line in done.stdout.splitlines()]
