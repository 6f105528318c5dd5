// A row is rebuilt whole whenever a cell of it changes: a row of 80 cells is a few
// hundred bytes of markup, and the page replaces the row element's content in one
// step.
#include "platform/web/web_row.h"

#include "platform/cp437.h"

namespace {

void append_class(char prefix, unsigned colour, std::string& html) {
  html += prefix;
  if (colour >= 10) {
    html += '1';
  }
  html += static_cast<char>('0' + colour % 10);
}

void append_glyph(std::uint8_t byte, std::string& html) {
  switch (byte) {
  case '&':
    html += "&amp;";
    break;
  case '<':
    html += "&lt;";
    break;
  case '>':
    html += "&gt;";
    break;
  default:
    html += cp437_glyph_utf8(byte);
    break;
  }
}

} // namespace

void web_row_html(const ConsoleCell* cells, std::size_t count, std::string& html) {
  html.clear();
  std::size_t i = 0;
  while (i < count) {
    // Only the colours show: cells that differ in other attribute bits share a run.
    const unsigned colours = cells[i].attributes & 0xFFu;
    html += "<span class=\"";
    append_class('f', colours & 0x0Fu, html);
    html += ' ';
    append_class('b', colours >> 4, html);
    html += "\">";
    for (; i < count && (cells[i].attributes & 0xFFu) == colours; ++i) {
      append_glyph(cells[i].ch, html);
    }
    html += "</span>";
  }
}
