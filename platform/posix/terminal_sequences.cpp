// Cursor movement and colours, chosen for the fewest bytes.
#include "platform/posix/terminal_sequences.h"

#include <array>
#include <string_view>

namespace {

// A short sequence built on the stack while candidates are compared.
struct Seq {
  std::array<char, 48> data{};
  int length = 0;

  void add(char c) { data[static_cast<std::size_t>(length++)] = c; }
  void add(std::string_view s) {
    for (char c : s) {
      add(c);
    }
  }
  void add_number(int n) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (count > 0) {
      add(digits[--count]);
    }
  }
  void add_csi(int n, char final) {
    add("\x1b[");
    if (n != 1) {
      add_number(n);
    }
    add(final);
  }
};

void add_absolute(Seq& s, int x, int y) {
  s.add("\x1b[");
  // The row is written whenever a column follows: an empty first parameter is read
  // as something else by some terminals.
  if (y > 0 || x > 0) {
    s.add_number(y + 1);
  }
  if (x > 0) {
    s.add(';');
    s.add_number(x + 1);
  }
  s.add('H');
}

// Two digits a step: the counts weighed are nearly always below 100.
int digit_count(int n) {
  int count = 1;
  for (; n >= 100; n /= 100) {
    count += 2;
  }
  return n >= 10 ? count + 1 : count;
}

int csi_length(int n) {
  return 3 + (n != 1 ? digit_count(n) : 0);
}

int absolute_length(int x, int y) {
  return 3 + (y > 0 || x > 0 ? digit_count(y + 1) : 0) + (x > 0 ? 1 + digit_count(x + 1) : 0);
}

// One way to the right row or to the right column: what it is, its count, and its
// length, so that the candidates are compared before any of them is written.
enum class Step {
  stay,
  row_address,     // ESC [ n d
  down,            // ESC [ n B
  up,              // ESC [ n A
  reverse_index,   // ESC M
  line_feeds,      // n line feeds
  carriage_return, // CR
  column_address,  // ESC [ n G
  return_forward,  // CR, then ESC [ n C
  forward,         // ESC [ n C
  backspace,       // BS
  back,            // ESC [ n D
};

struct Move {
  Step step = Step::stay;
  int n = 0;
  int length = 0;
  bool keeps_column = true; // the column is the one the cursor had
};

[[gnu::hot]] int row_moves(std::array<Move, 4>& moves, TermCursor from, int y,
                           const TerminalCaps& caps) {
  int count = 0;
  if (caps.row_address) {
    moves[static_cast<std::size_t>(count++)] = {Step::row_address, y + 1, csi_length(y + 1)};
  }
  if (from.y < 0) {
    return count;
  }
  const int dy = y - from.y;
  if (dy > 0) {
    moves[static_cast<std::size_t>(count++)] = {Step::down, dy, csi_length(dy)};
  } else if (dy < 0) {
    moves[static_cast<std::size_t>(count++)] = {Step::up, -dy, csi_length(-dy)};
  } else {
    moves[static_cast<std::size_t>(count++)] = {};
  }
  if (dy == -1 && caps.reverse_index) {
    // Reverse index scrolls only at the top row, which the cursor is below.
    moves[static_cast<std::size_t>(count++)] = {Step::reverse_index, 1, 2};
  }
  if (dy > 0 && dy <= 4) {
    // Line feeds never reach the bottom row here (the target lies above it or on it,
    // and the cursor starts above the target); a terminal that adds a carriage return
    // to each would move the column, so the column is set afterwards.
    moves[static_cast<std::size_t>(count++)] = {Step::line_feeds, dy, dy, false};
  }
  return count;
}

// The shortest way to the right column (the first of equally short ones, in the order
// below); the relative one needs the column the cursor is in.
[[gnu::hot]] Move column_move(int from_x, int x, const TerminalCaps& caps) {
  if (from_x == x) {
    return {}; // already there
  }
  Move best =
      x == 0 ? Move{Step::carriage_return, 1, 1} : Move{Step::return_forward, x, 1 + csi_length(x)};
  const auto take_if_shorter = [&best](const Move& move) {
    if (move.length < best.length) {
      best = move;
    }
  };
  if (x > 0 && caps.column_address) {
    // Column addressing comes before a carriage return and a step forward.
    const Move address{Step::column_address, x + 1, csi_length(x + 1)};
    if (address.length <= best.length) {
      best = address;
    }
  }
  if (from_x < 0) {
    return best;
  }
  if (x > from_x) {
    take_if_shorter({Step::forward, x - from_x, csi_length(x - from_x)});
  } else if (x == from_x - 1) {
    take_if_shorter({Step::backspace, 1, 1});
  } else {
    take_if_shorter({Step::back, from_x - x, csi_length(from_x - x)});
  }
  return best;
}

[[gnu::hot]] void add_move(Seq& s, const Move& move) {
  switch (move.step) {
  case Step::stay:
    break;
  case Step::row_address:
    s.add_csi(move.n, 'd');
    break;
  case Step::down:
    s.add_csi(move.n, 'B');
    break;
  case Step::up:
    s.add_csi(move.n, 'A');
    break;
  case Step::reverse_index:
    s.add("\x1bM");
    break;
  case Step::line_feeds:
    for (int i = 0; i < move.n; ++i) {
      s.add('\n');
    }
    break;
  case Step::carriage_return:
    s.add('\r');
    break;
  case Step::column_address:
    s.add_csi(move.n, 'G');
    break;
  case Step::return_forward:
    s.add('\r');
    s.add_csi(move.n, 'C');
    break;
  case Step::forward:
    s.add_csi(move.n, 'C');
    break;
  case Step::backspace:
    s.add('\b');
    break;
  case Step::back:
    s.add_csi(move.n, 'D');
    break;
  }
}

std::uint8_t ansi_colour(unsigned console_colour) {
  // Console colour bits are blue 1, green 2, red 4; ANSI numbers them red 1, green 2,
  // blue 4.
  return static_cast<std::uint8_t>(((console_colour & 1) << 2) | (console_colour & 2) |
                                   ((console_colour >> 2) & 1));
}

int foreground_code(std::uint8_t pen) {
  return ((pen & 0x08) ? 90 : 30) + ansi_colour(pen & 0x07);
}

int background_code(std::uint8_t pen) {
  return ((pen & 0x80) ? 100 : 40) + ansi_colour((pen >> 4) & 0x07);
}

} // namespace

void term_append_csi(std::string& out, int n, char final) {
  Seq s;
  s.add_csi(n, final);
  out.append(s.data.data(), static_cast<std::size_t>(s.length));
}

int term_csi_length(int n) {
  return csi_length(n);
}

void term_append_margins(std::string& out, int top, int bottom) {
  Seq s;
  s.add("\x1b[");
  s.add_number(top + 1);
  s.add(';');
  s.add_number(bottom + 1);
  s.add('r');
  out.append(s.data.data(), static_cast<std::size_t>(s.length));
}

[[gnu::hot]] void term_append_move(std::string& out, TermCursor from, int x, int y,
                                   const TerminalCaps& caps) {
  if (from.x == x && from.y == y) {
    return;
  }
  // The lengths are compared first and only the shortest way is written: a key in
  // play moves the cursor several times, and most candidates lose. The column's best
  // way depends on the row move only through whether that keeps the column, so it is
  // found once for each case.
  int best_length = absolute_length(x, y);
  bool relative = false; // a row move and a column move beat the absolute one
  Move best_row;
  Move best_column;
  const Move column_kept = column_move(from.x, x, caps);
  const Move column_lost = from.x >= 0 ? column_move(-1, x, caps) : column_kept;
  std::array<Move, 4> rows;
  const int row_count = row_moves(rows, from, y, caps);
  for (int r = 0; r < row_count; ++r) {
    const Move& row = rows[static_cast<std::size_t>(r)];
    const Move& column = row.keeps_column ? column_kept : column_lost;
    if (row.length + column.length < best_length) {
      best_length = row.length + column.length;
      relative = true;
      best_row = row;
      best_column = column;
    }
  }
  Seq s;
  if (relative) {
    add_move(s, best_row);
    add_move(s, best_column);
  } else {
    add_absolute(s, x, y);
  }
  out.append(s.data.data(), static_cast<std::size_t>(s.length));
}

[[gnu::hot]] void term_append_pen(std::string& out, int from, std::uint8_t to) {
  if (from == to) {
    return;
  }
  if (to == TERM_DEFAULT_PEN) {
    out += "\x1b[m";
    return;
  }
  Seq s;
  s.add("\x1b[");
  // From the default colours or an unknown pen both halves must be given; from an
  // unknown one whatever else it carries (bold, underline, ...) is reset too.
  const bool whole = from == TERM_PEN_UNKNOWN || from == TERM_DEFAULT_PEN;
  if (from == TERM_PEN_UNKNOWN) {
    s.add("0;");
  }
  const auto old_pen = static_cast<std::uint8_t>(whole ? 0 : from);
  bool first = true;
  if (whole || (old_pen & 0x0F) != (to & 0x0F)) {
    s.add_number(foreground_code(to));
    first = false;
  }
  if (whole || (old_pen & 0xF0) != (to & 0xF0)) {
    if (!first) {
      s.add(';');
    }
    s.add_number(background_code(to));
  }
  s.add('m');
  out.append(s.data.data(), static_cast<std::size_t>(s.length));
}
