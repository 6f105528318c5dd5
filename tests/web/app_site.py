"""The page served as an app from a site of a test's own: copies of the built page in a
scratch folder (at the site's root, or in folders of it), behind a static server on a
port (and so an origin) of its own that the test can stop, and whose files it can
change as a new build would. Its service workers, caches and storage are cleared when
it closes."""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from web_page import LOAD_BOUND, ROOT, WEB_DIR

SERVICE_WORKER_WRITER = os.path.join(ROOT, "platform", "web", "service_worker.py")

# The page's service worker once it is active, and the caches of the page's origin.
WORKER_JS = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then((registration) => {
  const worker = registration.active;
  const report = () => caches.keys().then((names) => done({
    state: worker.state, script: worker.scriptURL, caches: names,
    waiting: registration.waiting !== null,
    controlled: navigator.serviceWorker.controller !== null}));
  if (worker.state === 'activated') { report(); return; }
  worker.addEventListener('statechange', () => { if (worker.state === 'activated') report(); });
});
"""


class Site:
    def __init__(self, driver, copies=("",)):
        """The page at each of the folders `copies` ("" for the site's root)."""
        self.driver = driver
        self.folder = tempfile.mkdtemp(prefix="chase-site-")
        self.root = os.path.join(self.folder, "site")
        for copy in copies:
            shutil.copytree(WEB_DIR, os.path.join(self.root, copy))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self.server = None
        self.start()

    def start(self):
        self.server = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "-d", self.root,
             str(self.port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + LOAD_BOUND
        while not self.reachable():
            if self.server.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the site's static server did not start")
            time.sleep(0.05)

    def stop(self):
        """The server gone: nothing answers at the site's address any more."""
        self.server.terminate()
        self.server.wait()
        self.server = None

    def reachable(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def worker(self):
        """The active service worker's state, its script, the origin's caches, whether
        a newer worker waits and whether the page is controlled."""
        return self.driver.execute_async_script(WORKER_JS)

    def kept_files(self, copy=""):
        """The files the copy's service worker keeps, as it names them."""
        with open(os.path.join(self.root, copy, "service-worker.js"), encoding="utf-8") as f:
            return list(json.loads(re.search(r"^const FILES = (\{.*\});$", f.read(), re.M)[1]))

    def append(self, name, extra, copy=""):
        """The file `name` of the copy, changed to end with `extra`."""
        with open(os.path.join(self.root, copy, name), "a", encoding="utf-8") as f:
            f.write(extra)

    def rebuild(self, name, extra, copy=""):
        """A new build of the copy in which the file `name` ends with `extra`: the file
        changed and the service worker written again as the build writes it."""
        self.append(name, extra, copy)
        page = os.path.join(self.root, copy)
        subprocess.run([sys.executable, SERVICE_WORKER_WRITER, page, *self.kept_files(copy)],
                       check=True)

    def close(self):
        try:
            if self.server is not None:
                self.stop()
            self.driver.get("about:blank")
            self.driver.execute_cdp_cmd("Storage.clearDataForOrigin",
                                        {"origin": self.url.rstrip("/"), "storageTypes": "all"})
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)
