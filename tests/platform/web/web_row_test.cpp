// A console row as the page's markup: one span per run of one colour pair, the text of
// the row one code page 437 glyph per cell.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/web/web_row.h"

namespace {

std::vector<ConsoleCell> cells_of(std::string_view text, std::uint16_t attributes) {
  std::vector<ConsoleCell> cells;
  for (const char c : text) {
    cells.push_back({static_cast<std::uint8_t>(c), attributes});
  }
  return cells;
}

std::string html_of(const std::vector<ConsoleCell>& cells) {
  std::string html;
  web_row_html(cells.data(), cells.size(), html);
  return html;
}

// What the browser makes of the markup as text (its textContent): the tags dropped,
// the three entities the markup uses read back.
std::string text_of(std::string_view html) {
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      i = html.find('>', i) + 1;
    } else if (html[i] == '&') {
      const std::size_t end = html.find(';', i);
      const std::string_view entity = html.substr(i, end + 1 - i);
      text += entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&amp;" ? "&" : "?";
      i = end + 1;
    } else {
      text += html[i++];
    }
  }
  return text;
}

TEST(WebRow, RunsOfOneColourPairAreSpans) {
  struct Case {
    const char* name;
    std::vector<ConsoleCell> cells;
    std::string html;
  };
  auto join = [](std::vector<ConsoleCell> a, const std::vector<ConsoleCell>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"one run", cells_of("  - -- K  ", 7), R"(<span class="f7 b0">  - -- K  </span>)"},
      {"yellow on blue between grey",
       join(join(cells_of("ab", 7), cells_of("cd", 0x1E)), cells_of("e", 7)),
       R"(<span class="f7 b0">ab</span><span class="f14 b1">cd</span><span class="f7 b0">e</span>)"},
      {"bright background", cells_of("x", 0xF0), R"(<span class="f0 b15">x</span>)"},
      {"attribute bits beyond the colours share the run",
       join(cells_of("a", 0x0007), cells_of("b", 0x8007)), R"(<span class="f7 b0">ab</span>)"},
      {"markup characters", cells_of("<&>", 7), R"(<span class="f7 b0">&lt;&amp;&gt;</span>)"},
      {"no cells", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(html_of(c.cells), c.html);
  }
}

TEST(WebRow, TextIsEachBytesGlyph) {
  std::vector<ConsoleCell> cells;
  std::string glyphs;
  for (unsigned byte = 0; byte < 256; ++byte) {
    // A new colour pair every few cells, so runs start and end all along the row.
    cells.push_back({static_cast<std::uint8_t>(byte), static_cast<std::uint16_t>(byte / 3)});
    glyphs += cp437_glyph_utf8(static_cast<std::uint8_t>(byte));
  }
  const std::string text = text_of(html_of(cells));
  EXPECT_EQ(text, glyphs);
  EXPECT_EQ(text.substr(0, 1), " ");                       // 0 shows as a space
  EXPECT_NE(text.find("\xE2\x98\xBA"), std::string::npos); // 1: the smiling face
  EXPECT_EQ(text.substr(text.size() - 2), "\xC2\xA0");     // 255: the no-break space
}

} // namespace
