"""The page as an app with no network: after a first visit its service worker has kept
every file, so with the server gone a reload still shows the prompt and plays a game to
its end; and a new build's worker takes over once no page of the old build is open,
with its own cache in place of the old one."""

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

    def test_a_new_build_replaces_the_cache(self):
        first = self.first_visit()["caches"]
        marker = "/* the second build */\n"
        self.site.rebuild("index.css", marker)
        # The next visit finds the new worker; it waits while a page of the first
        # build is open, and that page keeps the first build's files.
        self.open_page()
        self.assertTrue(self.waited(lambda d: self.site.worker()["waiting"], WAIT_BOUND),
                        "no new service worker waits after the second build")
        self.assertFalse(marker in self.driver.execute_async_script(CSS_JS),
                         "a page of the first build got a file of the second")
        # With no page of the first build left, the new worker takes over. Its taking
        # over may still be under way when the next visit starts, which the old worker
        # then serves whole; a visit after that is the second build's.
        def visit_after_leaving(driver):
            driver.get("about:blank")
            self.open_page()
            return marker in driver.execute_async_script(CSS_JS)

        self.assertTrue(self.waited(visit_after_leaving, LOAD_BOUND),
                        "the second build's worker did not take over")
        worker = self.site.worker()
        self.assertEqual(len(worker["caches"]), 1, worker)
        self.assertNotEqual(worker["caches"], first, "the second build kept the first's cache")
        self.assertFalse(worker["waiting"])


    def test_a_server_between_two_builds(self):
        """The new worker's files are not all the new build's: it is not taken, the
        page keeps the build it has, and no cache is left over."""
        first = self.first_visit()["caches"]
        marker = "/* the second build */\n"
        self.site.rebuild("index.css", marker)
        with open(f"{self.site.page}/index.js", "a", encoding="utf-8") as f:
            f.write("// a third build\n")
        self.assertEqual(self.driver.execute_async_script(UPDATE_JS), "redundant")
        self.driver.get("about:blank")
        self.open_page()
        self.assertFalse(marker in self.driver.execute_async_script(CSS_JS),
                         "the page got a file of a build it did not take")
        worker = self.site.worker()
        self.assertEqual((worker["caches"], worker["waiting"]), (first, False))

if __name__ == "__main__":
    unittest.main()
