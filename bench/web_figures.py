#!/usr/bin/env python3
"""The page's figures, measured in headless Chromium on this machine (run by hand after
make web; Debian's python3 has Selenium): transfer size, load to the difficulty prompt
(from the network, the HTTP cache and the service worker's cache), key to painted
screen, and processor time per ordinary turn inside the page.

    /usr/bin/python3 bench/web_figures.py [--keys N] [--loads N] [--throttle RATE ...]
                                          [--profile] [--screenshot FILE.png]

With --throttle, the key and turn figures are measured once per rate of Chromium's
CPU throttling (DevTools Emulation.setCPUThrottlingRate; 4 is a phone's processor
next to this machine's), 1 meaning none.

With --profile, a trace of the page's thread (DevTools Tracing, the timeline's
categories) is taken across the keys of a game at each rate, and its time per key is
printed by the trace's event names (each event's time includes the events inside it).

With --screenshot, the first board of a game at difficulty 1 is saved as a picture of
the window, and its rows as text beside it (FILE.txt), to set against a terminal's.

Latencies come from the page's own clock (performance.now, from the navigation's
start), taken by a script the DevTools protocol installs before the page's own:
- load: until the end of the frame that shows the difficulty prompt;
- key: from the keydown event's time stamp until the end of the frame that paints the
  rows the key changed (the frame whose callback changed them, or the next frame after
  a change made outside one); the end of a frame is the first task after it.
Processor time is measured apart, on the page without that script:
- turn: Performance.getMetrics' ScriptDuration, RecalcStyleDuration, LayoutDuration
  and TaskDuration (all of the page's thread: script, style, layout, paint and the
  rest) across a key whose turn only moved the markers and the two frames after it,
  less the same two frames with no key.
"""

import argparse
import collections
import gzip
import json
import os
import statistics
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))

from web_page import LOAD_BOUND, PROMPT, SCREEN_JS, WEB_DIR, Session  # noqa: E402

# Installed before the page's scripts: the time the prompt is painted, and each key's
# time to its painted rows.
MEASURE_JS = r"""
(() => {
  const PROMPT = %r;
  window.figures = {promptPainted: null, keyLatency: []};
  // painted(n): a promise of whether n keys have been painted, within 5 s.
  let waiters = [];
  figures.painted = n => new Promise(resolve => {
    if (figures.keyLatency.length >= n) { resolve(true); return; }
    const timer = setTimeout(() => resolve(false), 5000);
    waiters.push([n, () => { clearTimeout(timer); resolve(true); }]);
  });
  const channel = new MessageChannel();
  let keyAt = null;
  let promptSeen = false;
  channel.port1.onmessage = () => {
    if (!promptSeen) return;
    if (figures.promptPainted === null) figures.promptPainted = performance.now();
    if (keyAt !== null) {
      figures.keyLatency.push(performance.now() - keyAt);
      keyAt = null;
      waiters = waiters.filter(([n, resolve]) => figures.keyLatency.length < n || resolve());
    }
  };
  const frameEnd = () => channel.port2.postMessage(0);
  const raf = window.requestAnimationFrame.bind(window);
  let observer = null;
  const rowsChanged = () => {
    const row = document.querySelector('#console > .row');
    if (!promptSeen && row && row.textContent.startsWith(PROMPT)) { promptSeen = true; return true; }
    return keyAt !== null;
  };
  // Changes made by a frame's callback are painted by that frame.
  window.requestAnimationFrame = callback => raf(t => {
    try { callback(t); } finally {
      if (observer && observer.takeRecords().length && rowsChanged()) frameEnd();
    }
  });
  const watch = () => {
    const area = document.getElementById('console');
    if (!area) return false;
    // Changes made outside a frame's callback are painted by the next frame.
    observer = new MutationObserver(() => { if (rowsChanged()) raf(frameEnd); });
    observer.observe(area, {childList: true, characterData: true, subtree: true});
    return true;
  };
  if (!watch()) {
    const early = new MutationObserver(() => { if (watch()) early.disconnect(); });
    early.observe(document, {childList: true, subtree: true});
  }
  addEventListener('keydown', e => { if (keyAt === null) keyAt = e.timeStamp; }, true);
})();
""" % PROMPT

# One key press as Chromium reports it for a US keyboard.
KEYS = {
    "g": dict(key="g", code="KeyG", windowsVirtualKeyCode=71, text="g"),
    "h": dict(key="h", code="KeyH", windowsVirtualKeyCode=72, text="h"),
    "1": dict(key="1", code="Digit1", windowsVirtualKeyCode=49, text="1"),
    "enter": dict(key="Enter", code="Enter", windowsVirtualKeyCode=13, text="\r"),
}


ENDINGS = ("You got that dog!", "The dog got away with it!")

# Resolves once the page's service worker is active.
WORKER_ACTIVE_JS = """
navigator.serviceWorker.ready.then((registration) => new Promise((resolve) => {
  const worker = registration.active;
  if (worker.state === 'activated') { resolve(true); return; }
  worker.addEventListener('statechange', () => worker.state === 'activated' && resolve(true));
}))
"""


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


class Figures:
    def __init__(self):
        self.session = Session()
        self.driver = self.session.driver
        self.measuring = None
        self.measure(True)

    def close(self):
        self.session.close()

    def measure(self, on):
        """Installs the latency script for the pages loaded from now on, or removes it."""
        if on:
            self.measuring = self.driver.execute_cdp_cmd(
                "Page.addScriptToEvaluateOnNewDocument", {"source": MEASURE_JS})["identifier"]
        else:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": self.measuring})

    def wait(self, condition, what, bound=LOAD_BOUND):
        deadline = time.monotonic() + bound
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise RuntimeError(f"no {what} within {bound} s")
            time.sleep(0.002)

    def press(self, name):
        fields = KEYS[name]
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", dict(type="keyDown", **fields))
        up = {k: v for k, v in fields.items() if k != "text"}
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", dict(type="keyUp", **up))

    def screen(self):
        return self.driver.execute_script(SCREEN_JS)

    def evaluate(self, expression):
        """An expression's value in the page, a promise awaited there: no polling."""
        result = self.driver.execute_cdp_cmd(
            "Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                 "returnByValue": True})
        return result["result"].get("value")

    def transfer_size(self):
        """Every file of the page: those it loads, the manifest, the icons and the
        service worker that keeps them."""
        sizes = {}
        for name in sorted(os.listdir(WEB_DIR)):
            with open(os.path.join(WEB_DIR, name), "rb") as f:
                data = f.read()
            sizes[name] = (len(data), len(gzip.compress(data, compresslevel=9)))
        return sizes

    def load(self, source):
        """One load from the network, the browser's HTTP cache, or the service worker's
        cache (the others out of the way)."""
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled",
                                    {"cacheDisabled": source != "http cache"})
        self.driver.execute_cdp_cmd("Network.setBypassServiceWorker",
                                    {"bypass": source != "service worker"})
        self.driver.get(self.session.url)
        painted = self.wait(lambda: self.driver.execute_script("return figures.promptPainted"),
                            "difficulty prompt")
        if source == "service worker" and not self.driver.execute_script(
                "return navigator.serviceWorker.controller !== null"):
            raise RuntimeError("the page was not loaded from its service worker")
        self.driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
        self.driver.execute_cdp_cmd("Network.disable", {})
        return painted

    def new_game(self):
        self.driver.get(self.session.url)
        self.wait(lambda: (self.screen()["rows"] or [""])[0].startswith(PROMPT), "prompt")
        self.press("1")
        self.press("enter")
        self.wait(lambda: any("K" in row for row in self.screen()["rows"][1:]), "board")

    def ended(self, screen):
        return screen["state"] != "running" or any(line in row for row in screen["rows"]
                                                   for line in ENDINGS)

    def latencies(self, count):
        """Each key's time to its painted rows, over games at difficulty 1."""
        self.new_game()
        key, latencies = "h", []
        while len(latencies) < count:
            if self.ended(self.screen()):
                self.new_game()
            before = self.evaluate("figures.keyLatency.length")
            self.press(key)
            if not self.evaluate(f"figures.painted({before + 1})"):
                raise RuntimeError("a key was not painted within 5 s")
            latencies.append(self.evaluate(f"figures.keyLatency[{before}]"))
            key = "g" if key == "h" else "h"
        return latencies

    def metrics(self):
        values = self.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {m["name"]: m["value"] for m in values}

    def profile(self, count):
        """The trace's time by event over count keys of games at difficulty 1, each key
        followed by two frames."""
        self.new_game()
        trace = Trace(self.driver, self.session.url)
        trace.start()
        key, keys = "h", 0
        while keys < count and not self.ended(self.screen()):
            self.press(key)
            self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
            key = "g" if key == "h" else "h"
            keys += 1
        return keys, main_thread_times(trace.end())

    def across(self, action):
        """The page thread's script, task, and style and layout time across the action
        and the two frames after it."""
        before = self.metrics()
        action()
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        after = self.metrics()
        spent = {m: after[m] - before[m] for m in before}
        return (spent["ScriptDuration"], spent["RecalcStyleDuration"], spent["LayoutDuration"],
                spent["TaskDuration"])

    def turn_costs(self, count):
        """The time of ordinary turns, and that of two frames with no key."""
        self.driver.execute_cdp_cmd("Performance.enable", {})
        turns, frames = [], []
        self.new_game()
        before = self.screen()
        key = "h"
        while len(turns) < count:
            if self.ended(before):
                self.new_game()
                before = self.screen()
            frames.append(self.across(lambda: None))
            cost = self.across(lambda: self.press(key))
            after = self.screen()
            changed = [i for i, (a, b) in enumerate(zip(before["rows"], after["rows"])) if a != b]
            # An ordinary turn moves the two markers and nothing else: the player's row
            # and the dog's.
            if 20 in changed and len(changed) <= 2 and all("-" not in after["rows"][i]
                                                           for i in changed):
                turns.append(cost)
            before = after
            key = "g" if key == "h" else "h"
        self.driver.execute_cdp_cmd("Performance.disable", {})
        return turns, frames


# The trace's events of the page's thread that say where a turn's time goes.
PROFILE_EVENTS = ("RunTask", "EvaluateScript", "EventDispatch", "FunctionCall", "TimerFire",
                  "FireAnimationFrame", "ParseHTML", "UpdateLayoutTree", "Layout", "PrePaint",
                  "Paint", "Layerize", "Commit", "MinorGC")


class Trace:
    """A trace of the page taken over a DevTools connection of its own (the driver's
    commands return no events)."""

    def __init__(self, driver, url):
        import websocket  # python3-websocket, which Selenium brings

        address = driver.capabilities["goog:chromeOptions"]["debuggerAddress"]
        with urllib.request.urlopen(f"http://{address}/json") as response:
            targets = json.load(response)
        page = next(t for t in targets if t["type"] == "page" and t["url"].startswith(url))
        # Without an Origin the browser takes the connection as a tool's, not a page's.
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60,
                                                  suppress_origin=True)
        self.sent = 0

    def send(self, method, params=None):
        self.sent += 1
        self.socket.send(json.dumps({"id": self.sent, "method": method, "params": params or {}}))

    def start(self):
        self.send("Tracing.start", {"categories": "devtools.timeline,"
                                    "disabled-by-default-devtools.timeline",
                                    "transferMode": "ReportEvents"})

    def end(self):
        """The trace's events, once the browser has sent them all."""
        self.send("Tracing.end")
        events = []
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Tracing.dataCollected":
                events.extend(message["params"]["value"])
            elif message.get("method") == "Tracing.tracingComplete":
                self.socket.close()
                return events


def main_thread_times(events):
    """The renderer main thread's time by event name, in microseconds: wall time (which
    the throttling stretches, as a slower processor would) and the thread's own
    processor time (which it does not, and which other processes' load leaves alone)."""
    threads = {(e["pid"], e["tid"]) for e in events
               if e.get("name") == "thread_name" and e["args"].get("name") == "CrRendererMain"}
    wall, own = collections.Counter(), collections.Counter()
    for event in events:
        if (event.get("pid"), event.get("tid")) in threads and event.get("ph") == "X":
            wall[event["name"]] += event.get("dur", 0)
            own[event["name"]] += event.get("tdur", 0)
    return wall, own


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--throttle", type=float, nargs="+", default=[1],
                        help="CPU throttling rates to measure keys and turns at")
    parser.add_argument("--profile", action="store_true",
                        help="the page thread's time per key by trace event, at each rate")
    parser.add_argument("--screenshot", help="PNG file for the first board")
    args = parser.parse_args()

    figures = Figures()
    try:
        print(f"browser: {figures.driver.capabilities.get('browserVersion')}, page: {WEB_DIR}")
        sizes = figures.transfer_size()
        for name, (raw, packed) in sizes.items():
            print(f"  {name:22} {raw:9,} bytes, gzip -9 {packed:9,} bytes")
        total = sum(packed for _, packed in sizes.values())
        print(f"transfer size (gzip): {total:,} bytes = {total / 1024:.1f} KiB (goal 250 KB)")

        # The first load registers the service worker; it is active before the loads
        # from its cache.
        figures.load("network")
        figures.evaluate(WORKER_ACTIVE_JS)
        for source in ("network", "http cache", "service worker"):
            times = [figures.load(source) for _ in range(args.loads)]
            label = {"network": "network, no cache", "http cache": "HTTP cache",
                     "service worker": "service worker's cache"}[source]
            print(f"load to painted prompt, {label}: median {statistics.median(times):.1f} ms "
                  f"of {args.loads} ({', '.join(f'{t:.1f}' for t in times)}) (goal 300 ms)")

        for rate in args.throttle:
            figures.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
            latencies = figures.latencies(args.keys)
            print(f"key to painted screen, CPU throttled {rate:g}x, {len(latencies)} keys: median "
                  f"{statistics.median(latencies):.2f} ms, p99 "
                  f"{percentile(latencies, 0.99):.2f} ms, max {max(latencies):.2f} ms "
                  f"(goals 16.7 and 33.4 ms)")
        figures.measure(False)
        us = 1e6
        names = ("script", "style", "layout", "task (all of the thread)")
        for rate in args.throttle:
            figures.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
            turns, frames = figures.turn_costs(args.keys)
            print(f"page thread's time per ordinary turn, CPU throttled {rate:g}x "
                  f"({len(turns)} turns), less two frames without a key:")
            for i, name in enumerate(names):
                turn = statistics.median(t[i] for t in turns)
                frame = statistics.median(f[i] for f in frames)
                print(f"  {name}: median {(turn - frame) * us:.0f} us "
                      f"(with the frames {turn * us:.0f} us, the frames alone {frame * us:.0f} us)")
            rest = statistics.median(t[3] - t[0] - t[1] - t[2] for t in turns)
            rest_frames = statistics.median(f[3] - f[0] - f[1] - f[2] for f in frames)
            print(f"  the rest (paint, compositing, tasks' own): median "
                  f"{(rest - rest_frames) * us:.0f} us")
        if args.profile:
            for rate in args.throttle:
                figures.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
                keys, (wall, own) = figures.profile(args.keys)
                print(f"profile of the page's thread, CPU throttled {rate:g}x, per key over "
                      f"{keys} keys (events inside others counted in both), wall and "
                      f"thread time:")
                for name in PROFILE_EVENTS:
                    if wall[name]:
                        print(f"  {name:18} {wall[name] / keys:7.0f} us {own[name] / keys:7.0f} us")
        figures.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        if args.screenshot:
            figures.driver.set_window_size(1000, 760)
            figures.new_game()
            figures.driver.save_screenshot(args.screenshot)
            with open(os.path.splitext(args.screenshot)[0] + ".txt", "w", encoding="utf-8") as f:
                f.write("\n".join(figures.screen()["rows"]) + "\n")
            print(f"first board: {args.screenshot}")
    finally:
        figures.close()


if __name__ == "__main__":
    main()
