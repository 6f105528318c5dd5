"""Nothing moves while the page loads: the console's box has its final size before its
rows exist, so their coming shifts no layout, in a large window and a small one."""

import unittest

from web_page import PageTest

# Installed before the page's own scripts: every layout shift, and the console's box as
# the page is first laid out, with the rows it has then.
SHIFTS_JS = """
window.layoutShifts = [];
new PerformanceObserver((list) => list.getEntries().forEach(
    (e) => layoutShifts.push(e.value))).observe({type: 'layout-shift', buffered: true});
document.addEventListener('DOMContentLoaded', () => {
  const area = document.getElementById('console');
  if (!area) return;  // not the page
  const box = area.getBoundingClientRect();
  window.firstBox = {box: [box.x, box.y, box.width, box.height],
                    rows: area.querySelectorAll(':scope > .row').length};
});
"""

BOX_JS = """
const area = document.getElementById('console');
const box = area.getBoundingClientRect();
const row = area.querySelector('.row');
return {box: [box.x, box.y, box.width, box.height],
        row_width: row.scrollWidth, content_width: area.clientWidth -
            parseFloat(getComputedStyle(area).paddingLeft) -
            parseFloat(getComputedStyle(area).paddingRight)};
"""

WINDOWS = [(1400, 1000), (640, 480)]


class LayoutTest(PageTest):

    def setUp(self):
        super().setUp()
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": SHIFTS_JS})["identifier"]
        self.addCleanup(self.driver.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument",
                        {"identifier": script})
        size = self.driver.get_window_size()
        self.addCleanup(self.driver.set_window_size, size["width"], size["height"])

    def test_no_shift_while_loading(self):
        for width, height in WINDOWS:
            with self.subTest(window=f"{width}x{height}"):
                self.driver.set_window_size(width, height)
                self.open_page()
                # Shifts are reported after the frame that made them.
                self.driver.execute_async_script(
                    "requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
                first = self.driver.execute_script("return firstBox")
                now = self.driver.execute_script(BOX_JS)
                self.assertEqual(first["rows"], 0, "the rows came before the first layout")
                self.assertEqual(first["box"], now["box"], "the console's box changed")
                # The reserved box is the rows' own width: neither cut nor too wide.
                self.assertAlmostEqual(now["row_width"], now["content_width"], delta=1)
                self.assertEqual(self.driver.execute_script("return layoutShifts"), [])


if __name__ == "__main__":
    unittest.main()
