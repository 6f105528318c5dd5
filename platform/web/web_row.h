// One console row as the page shows it: HTML of spans, one per run of cells of one
// attribute, each naming its colours as classes ("f14 b1": yellow on blue, the 16
// console colours by number), each byte as its code page 437 glyph.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console_platform.h"

// Replaces html with the markup of count cells. The row's text (its textContent) is
// one glyph per cell, spaces kept.
void web_row_html(const ConsoleCell* cells, std::size_t count, std::string& html);
