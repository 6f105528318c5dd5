"""The page as an installable app in Chromium: its manifest parses and names the app,
its display and colours; every icon it lists decodes at its stated size, the maskable
one keeps its drawing inside the circle a launcher's mask leaves; and Chromium finds no
reason not to install the page."""

import json
import unittest

from web_page import PageTest

# The icon at arguments[0] as the page decodes it: its size, whether every pixel is
# opaque, how many colours it has, and of its pixels outside the central circle of
# radius arguments[1] (a share of its size) how many differ from its corner's colour.
ICON_JS = """
const [src, safe] = arguments;
const done = arguments[arguments.length - 1];
fetch(src).then((r) => r.blob()).then(createImageBitmap).then((image) => {
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const pixels = new Uint32Array(context.getImageData(0, 0, image.width, image.height).data.buffer);
  const corner = pixels[0];
  const colours = new Set();
  let opaque = true, outside = 0;
  const radius = safe * image.width, centre = image.width / 2;
  pixels.forEach((pixel, i) => {
    colours.add(pixel);
    opaque = opaque && (pixel >>> 24) === 255;
    const x = i % image.width + 0.5 - centre, y = Math.floor(i / image.width) + 0.5 - centre;
    if (x * x + y * y > radius * radius && pixel !== corner) outside += 1;
  });
  done({width: image.width, height: image.height, opaque: opaque, colours: colours.size,
        outside: outside});
}).catch((error) => done({error: String(error)}));
"""

# A launcher's mask keeps at least a circle of 40 % of the icon's size about its centre.
SAFE_RADIUS = 0.4


class InstallTest(PageTest):

    def manifest(self):
        found = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertTrue(found["url"].endswith("/manifest.webmanifest"), found["url"])
        self.assertEqual(found["errors"], [])
        return json.loads(found["data"])

    def test_manifest(self):
        self.open_page()
        manifest = self.manifest()
        self.assertEqual((manifest["name"], manifest["short_name"]), ("Chase", "Chase"))
        self.assertEqual(manifest["display"], "standalone")
        self.assertEqual(manifest["start_url"], "./")
        # The colours of the window and the splash screen are the page's own ground.
        ground = self.driver.execute_script(
            "return getComputedStyle(document.body).backgroundColor")
        for key in ("background_color", "theme_color"):
            colour = manifest[key].lstrip("#")
            rgb = "rgb(" + ", ".join(str(int(colour[i:i + 2], 16)) for i in (0, 2, 4)) + ")"
            self.assertEqual(rgb, ground, key)

    def test_icons(self):
        self.open_page()
        icons = self.manifest()["icons"]
        sizes = {(icon.get("purpose", "any"), icon["sizes"]) for icon in icons}
        self.assertLessEqual({("any", "192x192"), ("any", "512x512"), ("maskable", "512x512")},
                             sizes)
        for icon in icons:
            with self.subTest(icon=icon["src"]):
                self.assertEqual(icon["type"], "image/png")
                seen = self.driver.execute_async_script(ICON_JS, icon["src"], SAFE_RADIUS)
                self.assertNotIn("error", seen)
                self.assertEqual(f"{seen['width']}x{seen['height']}", icon["sizes"])
                self.assertGreater(seen["colours"], 2, "the icon is blank")
                if icon.get("purpose") == "maskable":
                    self.assertTrue(seen["opaque"], "a maskable icon has no transparent pixel")
                    self.assertEqual(seen["outside"], 0,
                                     "the drawing reaches beyond the mask's safe circle")

    def test_installable(self):
        self.open_page()
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(errors["installabilityErrors"], [])


if __name__ == "__main__":
    unittest.main()
