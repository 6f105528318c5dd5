// Rows that moved: when the console's window shows rows the terminal already shows
// elsewhere (a scroll, a picture redrawn lower down), the terminal scrolls a region
// instead of having every moved row painted again.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "platform/posix/terminal_renderer.h"

namespace {

template <class CellT>
std::uint64_t row_hash(const CellT* row, int width) {
  // FNV-1a over whole cells; rows that hash alike are compared cell by cell anyway.
  std::uint64_t hash = 14695981039346656037ull;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t cell =
        row[x].ch | (std::uint32_t{row[x].pen} << 8) | (std::uint32_t{row[x].known} << 16);
    hash = (hash ^ cell) * 1099511628211ull;
  }
  return hash;
}

} // namespace

// The row the terminal shows at y once the rows top to bottom have moved by shift
// (positive: down): a moved row, or a blank one brought in at the region's edge.
const TerminalRenderer::Cell* TerminalRenderer::shown_after(int y, int shift, int top,
                                                            int bottom) const {
  const int source = y - shift;
  if (source < top || source > bottom) {
    return blank_row_.data();
  }
  return &shown_[at(0, source)];
}

// A scroll moves whatever the terminal shows; it must not bring anything into a cell
// the console has never written.
bool TerminalRenderer::scroll_keeps_unknown(int shift, int top, int bottom) const {
  for (int y = top; y <= bottom; ++y) {
    const Cell* after = shown_after(y, shift, top, bottom);
    const Cell* wanted = &wanted_[at(0, y)];
    for (int x = 0; x < width_; ++x) {
      if (!wanted[x].known && after[x].known) {
        return false;
      }
    }
  }
  return true;
}

// Scrolls part of the terminal when that brings rows it already shows to where the
// console's window wants them for fewer bytes than painting them; true if it did.
bool TerminalRenderer::scroll_if_cheaper(std::string& out) {
  // A scroll moves whole terminal rows, so the view must span them; and it can only
  // bring rows into place that the terminal is known to show.
  if (view_width_ != width_ || width_ == 0 || view_height_ < 2 || !painted_) {
    return false;
  }
  hash_rows();
  const Shift shift = best_shift();
  if (shift.lines == 0) {
    return false;
  }
  // The region holds the moved rows where they were and where they go; a larger one
  // may cost fewer bytes to set up (no margins, no cursor move).
  const int top = shift.lines > 0 ? shift.first - shift.lines : shift.first;
  const int bottom = shift.lines > 0 ? shift.last : shift.last - shift.lines;
  const std::array<std::pair<int, int>, 4> regions = {
      {{top, bottom}, {0, bottom}, {top, view_height_ - 1}, {0, view_height_ - 1}}};
  int best_gain = 0;
  std::pair<int, int> chosen{-1, -1};
  for (const auto& [region_top, region_bottom] : regions) {
    // Without margins only the whole screen scrolls.
    const bool whole = region_top == 0 && region_bottom == height_ - 1;
    if (!caps_.margins && !whole) {
      continue;
    }
    const int gain = region_gain(shift, region_top, region_bottom);
    if (gain > best_gain) {
      best_gain = gain;
      chosen = {region_top, region_bottom};
    }
  }
  if (chosen.first < 0) {
    return false;
  }
  // The rows brought in are blanked in the current background.
  set_pen(TERM_DEFAULT_PEN, out);
  cursor_ = scroll_sequence(shift.lines, chosen.first, chosen.second, cursor_, out);
  scroll_shown(shift.lines, chosen.first, chosen.second);
  return true;
}

// Hashes every row the terminal shows, and the wanted rows that need painting (only
// those can gain from a shift; usually they are few).
void TerminalRenderer::hash_rows() {
  changed_rows_.clear();
  for (int y = 0; y < view_height_; ++y) {
    shown_hash_[static_cast<std::size_t>(y)] = row_hash(&shown_[at(0, y)], width_);
    if (cost_[static_cast<std::size_t>(y)] == 0) {
      continue;
    }
    wanted_hash_[static_cast<std::size_t>(y)] = row_hash(&wanted_[at(0, y)], width_);
    changed_rows_.push_back(y);
  }
}

// The shift that saves the most repainting.
TerminalRenderer::Shift TerminalRenderer::best_shift() const {
  Shift best;
  int best_score = 0;
  // Rows move down only by reverse index or inserted lines.
  const bool down = caps_.reverse_index || caps_.insert_delete_lines;
  for (int lines = 1 - view_height_; lines < (down ? view_height_ : 0); ++lines) {
    Shift shift{lines, -1, -1};
    const int score = lines == 0 ? 0 : shift_score(shift);
    if (score > best_score) {
      best_score = score;
      best = shift;
    }
  }
  return best;
}

// The repainting a shift by shift.lines saves, counting only the rows it puts right;
// sets the first and last of them.
int TerminalRenderer::shift_score(Shift& shift) const {
  int score = 0;
  for (const int y : changed_rows_) {
    const int source = y - shift.lines;
    if (source < 0 || source >= view_height_ ||
        wanted_hash_[static_cast<std::size_t>(y)] !=
            shown_hash_[static_cast<std::size_t>(source)]) {
      continue;
    }
    const Cell* wanted = &wanted_[at(0, y)];
    if (!std::equal(wanted, wanted + width_, &shown_[at(0, source)])) {
      continue;
    }
    score += cost_[static_cast<std::size_t>(y)];
    if (shift.first < 0) {
      shift.first = y;
    }
    shift.last = y;
  }
  return score;
}

// Bytes saved by scrolling the rows top to bottom by the shift, set-up included, or 0
// when the scroll would bring known text into cells the console has never written.
int TerminalRenderer::region_gain(const Shift& shift, int top, int bottom) {
  if (!scroll_keeps_unknown(shift.lines, top, bottom)) {
    return 0;
  }
  scratch_.clear();
  if (pen_ != TERM_DEFAULT_PEN) {
    term_append_pen(scratch_, pen_, TERM_DEFAULT_PEN);
  }
  scroll_sequence(shift.lines, top, bottom, cursor_, scratch_);
  int before = 0;
  int after = static_cast<int>(scratch_.size());
  for (int y = top; y <= bottom; ++y) {
    before += cost_[static_cast<std::size_t>(y)];
    after += row_cost(&wanted_[at(0, y)], shown_after(y, shift.lines, top, bottom), 0, width_);
  }
  return before - after;
}

// Appends the shortest bytes that move the rows top to bottom by shift and returns
// where the cursor is left.
TermCursor TerminalRenderer::scroll_sequence(int shift, int top, int bottom, TermCursor cursor,
                                             std::string& out) const {
  const int lines = std::abs(shift);
  const std::size_t start = out.size();
  const int column = cursor.x >= 0 ? cursor.x : 0;

  // Within margins, by line feeds at the bottom (so lines scrolled off the whole
  // screen go into the terminal's scrollback) or reverse indexes or inserted lines at
  // the top.
  TermCursor with_margins = cursor;
  const bool whole = top == 0 && bottom == height_ - 1;
  if (!whole) {
    term_append_margins(out, top, bottom);
    with_margins = {0, 0};
  }
  if (shift < 0) {
    term_append_move(out, with_margins, with_margins.x >= 0 ? with_margins.x : 0, bottom, caps_);
    out.append(static_cast<std::size_t>(lines), '\n');
    with_margins = {-1, bottom};
  } else {
    const int x = with_margins.x >= 0 ? with_margins.x : 0;
    term_append_move(out, with_margins, x, top, caps_);
    if (caps_.reverse_index &&
        (2 * lines <= term_csi_length(lines) || !caps_.insert_delete_lines)) {
      for (int i = 0; i < lines; ++i) {
        out += "\x1bM";
      }
      with_margins = {x, top};
    } else {
      term_append_csi(out, lines, 'L');
      with_margins = {-1, top};
    }
  }
  if (!whole) {
    term_append_margins(out, 0, height_ - 1);
    with_margins = {0, 0};
  }

  // A region that reaches the bottom row needs no margins: lines inserted or deleted
  // at its top push the rest down or pull it up. Not for the whole screen scrolling
  // up, which goes into the scrollback by line feeds.
  if (!caps_.insert_delete_lines || bottom != height_ - 1 || (shift < 0 && top == 0)) {
    return with_margins;
  }
  const std::size_t margins_length = out.size() - start;
  term_append_move(out, cursor, column, top, caps_);
  term_append_csi(out, lines, shift < 0 ? 'M' : 'L');
  if (out.size() - start - margins_length >= margins_length) {
    out.resize(start + margins_length);
    return with_margins;
  }
  out.erase(start, margins_length);
  return {-1, top};
}

void TerminalRenderer::scroll_shown(int shift, int top, int bottom) {
  const auto row = [this](int y) { return shown_.begin() + static_cast<std::ptrdiff_t>(at(0, y)); };
  const int lines = std::abs(shift);
  if (shift < 0) {
    for (int y = top; y + lines <= bottom; ++y) {
      std::copy_n(row(y + lines), width_, row(y));
    }
    for (int y = std::max(top, bottom - lines + 1); y <= bottom; ++y) {
      std::fill_n(row(y), width_, BLANK);
    }
  } else {
    for (int y = bottom; y - lines >= top; --y) {
      std::copy_n(row(y - lines), width_, row(y));
    }
    for (int y = top; y < std::min(bottom + 1, top + lines); ++y) {
      std::fill_n(row(y), width_, BLANK);
    }
  }
}
