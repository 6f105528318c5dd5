"""The page as an app with no network: after a first visit its service worker has kept
every file, so with the server gone a reload still shows the prompt and plays a game to
its end; and a new build's worker takes over once no page of the old build is open,
with its own cache in place of the old one (and only that copy's of the page)."""

import types
import unittest

import test_game
from app_site import Site
from web_page import LOAD_BOUND, WAIT_BOUND, PageTest

# What the page's navigation timing says about where its document came from.
NAVIGATION_JS = """
const entry = performance.getEntriesByType('navigation')[0];
return {from_worker: entry.workerStart > 0,
        controlled: navigator.serviceWorker.controller !== null};
"""

# Asks the browser to look for a new service worker (as it does on a visit) and says
# how the one it finds ends up: installed (then waiting) or redundant.
UPDATE_JS = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistration().then((registration) => {
  registration.addEventListener('updatefound', () => {
    const worker = registration.installing;
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' || worker.state === 'redundant') done(worker.state);
    });
  });
  registration.update().catch((error) => done(String(error)));
});
"""

CSS_JS = """
const done = arguments[arguments.length - 1];
fetch('index.css').then((r) => r.text()).then(done);
"""


class OfflineTest(PageTest):
    # A planned game to its ending, every screen compared, as the game tests play it.
    play = test_game.GameTest.play
    expect_ended = test_game.GameTest.expect_ended

    def setUp(self):
        super().setUp()
        self.site = Site(self.driver)
        self.addCleanup(self.site.close)
        # open_page loads the page from the site of this test.
        self.session = self.site

    def first_visit(self):
        self.open_page()
        worker = self.site.worker()
        self.assertEqual(len(worker["caches"]), 1, worker)
        return worker

    def test_plays_with_the_server_gone(self):
        self.first_visit()
        self.site.stop()
        self.assertFalse(self.site.reachable())
        # No copy in the browser's HTTP cache either: only the service worker has one.
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.addCleanup(self.driver.execute_cdp_cmd, "Network.disable", {})
        self.addCleanup(self.driver.execute_cdp_cmd, "Network.setCacheDisabled",
                        {"cacheDisabled": False})
        self.play("catch")
        self.assertEqual(self.driver.execute_script(NAVIGATION_JS),
                         {"from_worker": True, "controlled": True})

    def new_build_taken(self, marker):
        """After a new build whose index.css ends with the marker: the next visit finds
        the new worker, which waits while a page of the old build is open, and that page
        keeps the old build's files; once no such page is left it takes over."""
        self.open_page()
        self.assertTrue(self.waited(lambda d: self.site.worker()["waiting"], WAIT_BOUND),
                        "no new service worker waits after the new build")
        self.assertFalse(marker in self.driver.execute_async_script(CSS_JS),
                         "a page of the old build got a file of the new")
        # Its taking over may still be under way when the next visit starts, which the
        # old worker then serves whole; a visit after that is the new build's.
        def visit_after_leaving(driver):
            driver.get("about:blank")
            self.open_page()
            return marker in driver.execute_async_script(CSS_JS)

        self.assertTrue(self.waited(visit_after_leaving, LOAD_BOUND),
                        "the new build's worker did not take over")
        worker = self.site.worker()
        self.assertFalse(worker["waiting"])
        return worker["caches"]

    def test_a_new_build_replaces_the_cache(self):
        first = self.first_visit()["caches"]
        marker = "/* the second build */\n"
        self.site.rebuild("index.css", marker)
        caches = self.new_build_taken(marker)
        self.assertEqual(len(caches), 1, caches)
        self.assertNotEqual(caches, first, "the second build kept the first's cache")

    def test_copies_in_two_folders(self):
        """Two copies of the page on one site each keep a cache of their own: a new
        build of one replaces that copy's cache and leaves the other's."""
        self.site = Site(self.driver, ("one", "two"))
        self.addCleanup(self.site.close)
        caches = {}
        for copy in ("one", "two"):
            self.session = types.SimpleNamespace(url=f"{self.site.url}{copy}/")
            self.open_page()
            caches[copy] = set(self.site.worker()["caches"]) - set().union(*caches.values())
            self.assertEqual(len(caches[copy]), 1, caches)
        marker = "/* the second build of two */\n"
        self.site.rebuild("index.css", marker, "two")
        after = set(self.new_build_taken(marker))
        self.assertLessEqual(caches["one"], after, "the other copy's cache was deleted")
        self.assertFalse(caches["two"] & after, "the copy kept its first build's cache")
        self.assertEqual(len(after), 2, after)


    def test_a_server_between_two_builds(self):
        """The new worker's files are not all the new build's: it is not taken, the
        page keeps the build it has, and no cache is left over."""
        first = self.first_visit()["caches"]
        marker = "/* the second build */\n"
        self.site.rebuild("index.css", marker)
        self.site.append("index.js", "// a third build\n")
        self.assertEqual(self.driver.execute_async_script(UPDATE_JS), "redundant")
        self.driver.get("about:blank")
        self.open_page()
        self.assertFalse(marker in self.driver.execute_async_script(CSS_JS),
                         "the page got a file of a build it did not take")
        worker = self.site.worker()
        self.assertEqual((worker["caches"], worker["waiting"]), (first, False))

if __name__ == "__main__":
    unittest.main()
