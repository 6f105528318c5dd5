"""The page runs only its own code: under its Content-Security-Policy a whole game
raises no violation, and code the page did not bring is refused: inline scripts, event
handler attributes, javascript: links, strings run as code, scripts, modules and workers
from elsewhere, inline styles."""

import unittest

import test_game
from web_page import WAIT_BOUND, PageTest

# Installed before the page's own scripts: every violation the page reports.
VIOLATIONS_JS = """
window.cspViolations = [];
document.addEventListener('securitypolicyviolation', (e) => cspViolations.push(
    {directive: e.effectiveDirective, blocked: e.blockedURI}));
"""

# Each attempt sets window.ran, or the custom property --ran on the element #probe, if
# the page lets it do what it tries; OTHER is another origin's address of the page.
ATTEMPTS = [
    ("inline script", "script-src-elem",
     "const s = document.createElement('script'); s.textContent = 'window.ran = true';"
     "document.body.append(s);"),
    ("event handler attribute", "script-src-attr",
     "const b = document.createElement('button'); b.setAttribute('onclick', 'window.ran = true');"
     "document.body.append(b); b.click(); b.remove();"),
    ("javascript: link", "script-src-elem",
     "const a = document.createElement('a'); a.href = 'javascript:void(window.ran = true)';"
     "document.body.append(a); a.click(); a.remove();"),
    ("string run as code", "script-src",
     "setTimeout('window.ran = true', 0);"),
    ("script from another origin", "script-src-elem",
     "const s = document.createElement('script'); s.src = OTHER + 'index.js';"
     "s.onload = () => { window.ran = true; }; document.body.append(s);"),
    ("program from another origin", "connect-src",
     "fetch(OTHER + 'chase.wasm').then(() => { window.ran = true; }, () => {});"),
    ("worker from a blob", "worker-src",
     "try { new Worker(URL.createObjectURL(new Blob(['postMessage(1)'])))"
     ".onmessage = () => { window.ran = true; }; } catch (e) {}"),
    ("inline style", "style-src-elem",
     "const s = document.createElement('style'); s.textContent = '#probe { --ran: 1 }';"
     "document.head.append(s);"),
    ("style attribute", "style-src-attr",
     "document.getElementById('probe').setAttribute('style', '--ran: 1');"),
]

ATTEMPT_JS = """
const OTHER = arguments[0];
window.ran = false;
cspViolations.length = 0;
if (!document.getElementById('probe')) {
  const probe = document.createElement('div');
  probe.id = 'probe';
  document.body.append(probe);
}
%s
"""

RAN_JS = """
const done = arguments[arguments.length - 1];
setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => done(
    window.ran === true ||
    getComputedStyle(document.getElementById('probe')).getPropertyValue('--ran') !== ''))), 50);
"""


class CspTest(PageTest):
    play = test_game.GameTest.play
    expect_ended = test_game.GameTest.expect_ended

    def setUp(self):
        super().setUp()
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": VIOLATIONS_JS})["identifier"]
        self.addCleanup(self.driver.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument",
                        {"identifier": script})

    def violations(self):
        return self.driver.execute_script("return cspViolations")

    def test_whole_game(self):
        self.play("escape")
        self.assertEqual(self.violations(), [])
        self.driver.find_element("id", "new-game").click()
        self.wait_until(lambda s: s["state"] == "running", "the new game")
        self.assertEqual(self.violations(), [])

    def test_foreign_code_refused(self):
        self.open_page()
        other = self.session.url.replace("127.0.0.1", "localhost")
        for name, directive, attempt in ATTEMPTS:
            with self.subTest(name):
                self.driver.execute_script(ATTEMPT_JS % attempt, other)
                self.waited(lambda d: self.violations(), WAIT_BOUND)
                self.assertFalse(self.driver.execute_async_script(RAN_JS), "it ran")
                self.assertIn(directive, [v["directive"] for v in self.violations()])
        # The refusals are logged as errors; nothing else may be.
        others = [entry["message"] for entry in self.driver.get_log("browser")
                  if entry["level"] == "SEVERE"
                  and "Content Security Policy" not in entry["message"]]
        self.assertEqual(others, [])
        # The game still plays.
        self.type_keys("1\n")
        self.wait_until(lambda s: any("K" in row for row in s["rows"][1:]), "the first board")


if __name__ == "__main__":
    unittest.main()
