"""Firefox driven over WebDriver BiDi, which it speaks itself (no geckodriver): a small
client over one websocket that offers the part of Selenium's driver the browser tests
use (get, execute_script, execute_async_script, elements by id, windows, key and
pointer actions through Selenium's ActionChains), and the page's log with the files
that failed to load.

Values cross as JSON made in the page, so a script returns what JSON.stringify makes
of its value, as Selenium's drivers give plain values back.
"""

import json
import os
import queue
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.parse

import websocket
from selenium.common.exceptions import JavascriptException, TimeoutException, WebDriverException
from selenium.webdriver.remote.command import Command

# Quiet, repeatable runs: no first-run pages, updates, telemetry or crash reporter.
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.tabs.warnOnClose": False,
    "app.update.disabledForTesting": True,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "browser.crashReports.unsubmittedCheck.autoSubmit2": False,
}

# The function a script's text becomes: called with the arguments as JSON, it returns
# its value as JSON. The asynchronous form gets a last argument that resolves it, and
# fails once the script timeout has passed.
SCRIPT = """function(argumentsJson) {
  return JSON.stringify((function() { %s }).apply(this, JSON.parse(argumentsJson)));
}"""
ASYNC_SCRIPT = """function(argumentsJson, bound) {
  return new Promise((resolve, reject) => {
    const timeout = setTimeout(() => reject(new Error('script timeout')), bound);
    const done = value => { clearTimeout(timeout); resolve(value); };
    (function() { %s }).apply(this, [...JSON.parse(argumentsJson), done]);
  }).then(value => JSON.stringify(value));
}"""

# An element as a script finds it, by the strategies the tests use.
FIND_JS = {"id": "document.getElementById(arguments[0])",
           "css selector": "document.querySelector(arguments[0])"}


class Element:
    """An element found by id or selector, acted on by finding it again each time."""

    def __init__(self, driver, by, value):
        self.driver, self.by, self.value = driver, by, value

    def _script(self, body):
        return self.driver.execute_script(f"const e = {FIND_JS[self.by]}; {body}", self.value)

    @property
    def text(self):
        return self._script("return e.innerText")

    def is_displayed(self):
        return self._script(
            "return e.checkVisibility({visibilityProperty: true, opacityProperty: true})"
            " && e.getClientRects().length > 0")

    def click(self):
        """A mouse click at the element's centre, scrolled into view first."""
        x, y = self._script(
            "e.scrollIntoView({block: 'nearest', inline: 'nearest'});"
            "const r = e.getBoundingClientRect();"
            "return [Math.floor(r.left + r.width / 2), Math.floor(r.top + r.height / 2)]")
        self.driver.perform_actions([{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}])


class SwitchTo:
    """Tabs as Selenium's switch_to offers them: a browsing context each."""

    def __init__(self, driver):
        self.driver = driver

    def new_window(self, kind="tab"):
        context = self.driver.command("browsingContext.create", {"type": kind})["context"]
        self.driver.context = context

    def window(self, context):
        self.driver.context = context
        self.driver.command("browsingContext.activate", {"context": context})


class FirefoxBiDi:
    """Headless Firefox with its own profile, and the BiDi session on its websocket."""

    def __init__(self, binary, load_bound):
        self.profile = tempfile.mkdtemp(prefix="chase-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as prefs:
            for name, value in FIREFOX_PREFS.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.process = subprocess.Popen(
            [binary, "--headless", "--no-remote", "--profile", self.profile,
             f"--remote-debugging-port={port}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.script_bound = load_bound
        self.next_id = 0
        self.replies = {}
        self.replied = threading.Condition()
        self.log = queue.Queue()
        try:
            self.socket = self._connect(port, load_bound)
            self.reader = threading.Thread(target=self._read, daemon=True)
            self.reader.start()
            self.capabilities = self.command("session.new", {"capabilities": {}})["capabilities"]
            self.command("session.subscribe",
                         {"events": ["log.entryAdded", "network.responseCompleted"]})
            self.context = self.command("browsingContext.getTree", {})["contexts"][0]["context"]
        except Exception:
            self.process.kill()
            self._stop()
            raise
        self.switch_to = SwitchTo(self)

    def _connect(self, port, bound):
        """The session's websocket, once Firefox listens on the port."""
        deadline = time.monotonic() + bound
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError as error:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise WebDriverException(f"Firefox's WebDriver BiDi did not answer: {error}")
                time.sleep(0.1)
        return websocket.create_connection(f"ws://127.0.0.1:{port}/session", timeout=None,
                                           suppress_origin=True)

    def _read(self):
        """Replies to their waiting commands, log entries to the log's queue."""
        while True:
            try:
                message = json.loads(self.socket.recv())
            except (OSError, websocket.WebSocketException, ValueError):
                with self.replied:
                    self.replies[None] = None
                    self.replied.notify_all()
                return
            if message.get("type") == "event":
                self._event(message.get("method"), message.get("params", {}))
                continue
            with self.replied:
                self.replies[message.get("id")] = message
                self.replied.notify_all()

    def _event(self, method, params):
        if method == "log.entryAdded":
            self.log.put(params)
        # Firefox logs no error for a file that failed to load, as Chromium does: its
        # response is one. The favicon Firefox asks for of its own accord is not the
        # page's.
        elif method == "network.responseCompleted" and params["response"]["status"] >= 400:
            response = params["response"]
            if urllib.parse.urlsplit(response["url"]).path == "/favicon.ico":
                return
            text = f"{response['status']} {response['statusText']} {response['url']}"
            self.log.put({"type": "network", "level": "error", "text": text})

    def command(self, method, params):
        self.next_id += 1
        number = self.next_id
        self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        with self.replied:
            self.replied.wait_for(lambda: number in self.replies or None in self.replies)
            reply = self.replies.pop(number, None)
        if reply is None:
            raise WebDriverException(f"Firefox went away during {method}")
        if reply.get("type") == "error":
            raise WebDriverException(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply["result"]

    # --- What the tests call, as Selenium names it -------------------------------

    def get(self, url):
        self.command("browsingContext.navigate",
                     {"context": self.context, "url": url, "wait": "complete"})

    def _call(self, declaration, arguments, await_promise):
        done = self.command("script.callFunction", {
            "functionDeclaration": declaration, "arguments": arguments,
            "target": {"context": self.context}, "awaitPromise": await_promise,
            "resultOwnership": "none"})
        if done["type"] == "exception":
            details = done["exceptionDetails"]
            if "script timeout" in details.get("text", ""):
                raise TimeoutException(details["text"])
            raise JavascriptException(details.get("text", "exception"))
        value = done["result"]
        return json.loads(value["value"]) if value["type"] == "string" else None

    def execute_script(self, script, *args):
        return self._call(SCRIPT % script, [{"type": "string", "value": json.dumps(args)}], False)

    def execute_async_script(self, script, *args):
        return self._call(ASYNC_SCRIPT % script,
                          [{"type": "string", "value": json.dumps(args)},
                           {"type": "number", "value": self.script_bound * 1000}], True)

    def set_script_timeout(self, seconds):
        self.script_bound = seconds

    def find_element(self, by, value):
        if not self.execute_script(f"return {FIND_JS[by]} !== null", value):
            raise WebDriverException(f"no element with {by} {value!r}")
        return Element(self, by, value)

    @property
    def current_window_handle(self):
        return self.context

    def close(self):
        self.command("browsingContext.close", {"context": self.context})

    def set_window_size(self, width, height):
        self.command("browsingContext.setViewport",
                     {"context": self.context, "viewport": {"width": width, "height": height}})

    def perform_actions(self, actions):
        self.command("input.performActions", {"context": self.context, "actions": actions})

    def execute(self, command, params=None):
        """Selenium's ActionChains performs its actions through this."""
        if command == Command.W3C_ACTIONS:
            self.perform_actions(params["actions"])
        elif command == Command.W3C_CLEAR_ACTIONS:
            self.command("input.releaseActions", {"context": self.context})
        else:
            raise WebDriverException(f"{command} is not offered over WebDriver BiDi here")

    def log_entries(self):
        """The page's log entries since the last call."""
        entries = []
        while not self.log.empty():
            entries.append(self.log.get())
        return entries

    def quit(self):
        try:
            self.command("browser.close", {})
        except WebDriverException:
            pass
        self._stop()

    def _stop(self):
        if getattr(self, "socket", None) is not None:
            self.socket.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
