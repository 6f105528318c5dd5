#!/usr/bin/env python3
"""Writes the page's service worker for one build.

    service_worker.py PAGE_DIR FILE...

PAGE_DIR/service-worker.js is the worker beside this script, after lines naming the
files it keeps (FILES, relative to the page, each with its SHA-256 digest as subresource
integrity metadata) and the build (BUILD, a hash of the worker and those files' names
and contents, which names its cache): a build that changes any of them gets a new
cache, and one that changes none keeps the old.
"""

import base64
import hashlib
import json
import os
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: service_worker.py PAGE_DIR FILE...")
    page, files = sys.argv[1], sys.argv[2:]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "service-worker.js"),
              encoding="utf-8") as f:
        worker = f.read()
    digest = hashlib.sha256(worker.encode())
    integrity = {}
    for name in files:
        with open(os.path.join(page, name), "rb") as f:
            data = f.read()
        file_digest = hashlib.sha256(data).digest()
        integrity[name] = "sha256-" + base64.b64encode(file_digest).decode()
        digest.update(name.encode() + b"\0" + file_digest)
    head = (f"const BUILD = {json.dumps(digest.hexdigest()[:16])};\n"
            f"const FILES = {json.dumps(integrity)};\n")
    path = os.path.join(page, "service-worker.js")
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(head + worker)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
