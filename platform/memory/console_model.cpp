// The console model's state: construction, set-up, observation, the standard handles
// with their modes, and the input record queue.
#include "platform/memory/console_model.h"

#include <algorithm>

namespace {

// The modes a fresh console gives its handles: processed, line and echo input;
// processed output that wraps at the end of a line.
constexpr std::uint32_t INITIAL_INPUT_MODE = 0x0007;
constexpr std::uint32_t INITIAL_OUTPUT_MODE = 0x0003;

// Clamps in int before narrowing, so a value out of the 16-bit range cannot wrap.
std::int16_t clamp16(int value, int low, int high) {
  return static_cast<std::int16_t>(std::clamp(value, low, high));
}

std::string trim_right(std::string text) {
  // When the text is all spaces, find_last_not_of gives npos, npos + 1 is 0, and the whole string
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

} // namespace

// Sizes below 1 become 1. Every cell starts known, every row has -1 for no change entry, and the
// window covers the whole buffer.
ConsoleModel::ConsoleModel(std::int16_t width, std::int16_t height)
    : width_(std::max<std::int16_t>(width, 1)), height_(std::max<std::int16_t>(height, 1)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)),
      known_(cells_.size(), 1), change_index_(static_cast<std::size_t>(height_), -1),
      window_{0, 0, static_cast<std::int16_t>(width_ - 1), static_cast<std::int16_t>(height_ - 1)},
      input_mode_(INITIAL_INPUT_MODE), output_mode_(INITIAL_OUTPUT_MODE) {
  // mark_changed keeps at most one entry per row, so reserving one per row means adding an entry
  // never reallocates.
  changes_.reserve(change_index_.size());
}

// --- Set-up ------------------------------------------------------------------

void ConsoleModel::set_buffer_size(std::int16_t width, std::int16_t height) {
  const std::int16_t new_width = std::max<std::int16_t>(width, 1);
  const std::int16_t new_height = std::max<std::int16_t>(height, 1);
  std::vector<ConsoleCell> cells(static_cast<std::size_t>(new_width) *
                                 static_cast<std::size_t>(new_height));
  std::vector<std::uint8_t> known(cells.size(), 1);
  std::size_t unknown = 0;
  // Only the top-left overlap of the old and new sizes is copied; going from 80 by 25 to 40 by 50
  // copies 40 columns of 25 rows. Every other cell is a default cell and counts as known.
  for (int y = 0; y < std::min(height_, new_height); ++y) {
    for (int x = 0; x < std::min(width_, new_width); ++x) {
      // The old buffer's row y is read at stored row (row_base_ + y) % height_, because the rows
      // are kept as a ring.
      const std::size_t from =
          static_cast<std::size_t>((row_base_ + y) % height_) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x);
      const std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(new_width) +
                             static_cast<std::size_t>(x);
      cells[to] = cells_[from];
      known[to] = known_[from];
      if (known_[from] == 0) {
        ++unknown;
      }
    }
  }
  cells_ = std::move(cells);
  known_ = std::move(known);
  unknown_cells_ = unknown;
  width_ = new_width;
  height_ = new_height;
  // The new vectors hold their rows in order from 0, so the ring offset starts over.
  row_base_ = 0;
  change_index_.assign(static_cast<std::size_t>(height_), -1);
  changes_.clear();
  changes_.reserve(change_index_.size());
  // After a resize every row counts as changed. The window and the cursor are clamped again to the
  // new size.
  all_changed_ = true;
  set_window(window_);
  cursor_ = {clamp16(cursor_.x, 0, width_ - 1), clamp16(cursor_.y, 0, height_ - 1)};
}

void ConsoleModel::set_window(ConsoleRect window) {
  window_.left = clamp16(window.left, 0, width_ - 1);
  window_.top = clamp16(window.top, 0, height_ - 1);
  // Right and bottom are clamped to at least left and top, so the window never inverts; a left of
  // 100 on an 80-column buffer gives left 79 and right 79.
  window_.right = clamp16(window.right, window_.left, width_ - 1);
  window_.bottom = clamp16(window.bottom, window_.top, height_ - 1);
}

void ConsoleModel::set_output_redirected(bool redirected) {
  output_redirected_ = redirected;
}

void ConsoleModel::set_input_redirected(bool redirected) {
  input_redirected_ = redirected;
}

void ConsoleModel::set_attribute(std::uint16_t attributes) {
  attribute_ = attributes;
}

void ConsoleModel::set_cursor(ConsoleCoord cell) {
  cursor_ = {clamp16(cell.x, 0, width_ - 1), clamp16(cell.y, 0, height_ - 1)};
}

void ConsoleModel::set_cursor_visible(bool visible) {
  cursor_info_.visible = visible;
}

// --- Input records -----------------------------------------------------------

// The records read are dropped once they make up half the queue, so a queue that never
// runs empty (a long paste read record by record) does not grow without end.
[[gnu::hot]] void ConsoleModel::queue_record(const InputRecord& record) {
  // The erase runs only when the records already read are at least half the queue; with 10 records
  // and first_record_ at 5, the first 5 are dropped before the push.
  if (first_record_ > 0 && 2 * first_record_ >= records_.size()) {
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(first_record_));
    first_record_ = 0;
  }
  records_.push_back(record);
}

std::size_t ConsoleModel::pending_records() const {
  return records_.size() - first_record_;
}

// --- Observation -------------------------------------------------------------

std::int16_t ConsoleModel::width() const {
  return width_;
}

std::int16_t ConsoleModel::height() const {
  return height_;
}

ConsoleRect ConsoleModel::window() const {
  return window_;
}

ConsoleCoord ConsoleModel::cursor() const {
  return cursor_;
}

bool ConsoleModel::cursor_visible() const {
  return cursor_info_.visible;
}

std::uint16_t ConsoleModel::attribute() const {
  return attribute_;
}

bool ConsoleModel::input_redirected() const {
  return input_redirected_;
}

ConsoleCell ConsoleModel::cell(std::int16_t x, std::int16_t y) const {
  // A cell outside the buffer reads as a default cell, a space with attribute 7.
  return in_buffer({x, y}) ? at(x, y) : ConsoleCell{};
}

const ConsoleCell* ConsoleModel::row_cells(std::int16_t y) const {
  return &at(0, y);
}

const std::uint8_t* ConsoleModel::row_known(std::int16_t y) const {
  // nullptr means every cell is known, so a caller can skip the per-cell flags. The index comes
  // from the pointer difference, so it goes through the same row mapping as at().
  return unknown_cells_ == 0 ? nullptr
                             : &known_[static_cast<std::size_t>(&at(0, y) - cells_.data())];
}

bool ConsoleModel::cell_known(std::int16_t x, std::int16_t y) const {
  if (!in_buffer({x, y})) {
    return false;
  }
  return known_[static_cast<std::size_t>(&at(x, y) - cells_.data())] != 0;
}

void ConsoleModel::set_cells_unknown() {
  std::fill(known_.begin(), known_.end(), std::uint8_t{0});
  unknown_cells_ = known_.size();
  all_changed_ = true;
}

void ConsoleModel::clear_changes() {
  // While all_changed_ is set, mark_changed adds no entries, so changes_ may not list every row
  // that has an index. The whole index is reset then, and otherwise only the listed rows.
  if (all_changed_) {
    std::fill(change_index_.begin(), change_index_.end(), -1);
  } else {
    for (const RowChange& change : changes_) {
      change_index_[static_cast<std::size_t>(change.y)] = -1;
    }
  }
  changes_.clear();
  rows_moved_ = false;
  all_changed_ = false;
  // These snapshots are what changed() compares against until the next clear.
  cleared_window_ = window_;
  cleared_cursor_ = cursor_;
  cleared_cursor_info_ = cursor_info_;
}

bool ConsoleModel::changed() const {
  // The cursor's visibility and size are compared one field at a time, because ConsoleCursorInfo
  // defines no equality.
  return all_changed_ || !changes_.empty() || window_ != cleared_window_ ||
         cursor_ != cleared_cursor_ || cursor_info_.visible != cleared_cursor_info_.visible ||
         cursor_info_.size != cleared_cursor_info_.size;
}

std::string ConsoleModel::row_text(std::int16_t y) const {
  std::string text;
  // A row outside the buffer gives an empty string.
  if (y < 0 || y >= height_) {
    return text;
  }
  text.reserve(static_cast<std::size_t>(width_));
  for (int x = 0; x < width_; ++x) {
    text.push_back(static_cast<char>(at(x, y).ch));
  }
  return text;
}

std::string ConsoleModel::window_row(int row) const {
  // row counts from 1 at the window's top. Row 0, or a row past the bottom, gives an empty string.
  const int y = window_.top + row - 1;
  if (row < 1 || y > window_.bottom) {
    return {};
  }
  const std::string text = row_text(static_cast<std::int16_t>(y));
  // Only the window's columns are kept, with trailing spaces trimmed, so a blank row reads as an
  // empty string.
  const int columns = window_.right - window_.left + 1;
  return trim_right(
      text.substr(static_cast<std::size_t>(window_.left), static_cast<std::size_t>(columns)));
}

std::vector<std::string> ConsoleModel::window_lines() const {
  std::vector<std::string> lines;
  for (int row = 1; row <= window_.bottom - window_.top + 1; ++row) {
    lines.push_back(window_row(row));
  }
  return lines;
}

// --- Handles and modes ---------------------------------------------------------

ConsoleHandle ConsoleModel::get_std_handle(StdStream which) {
  // A redirected stream still has a handle (of its file or pipe); only the calls
  // that need a console fail on it.
  return which == StdStream::input ? INPUT_HANDLE : OUTPUT_HANDLE;
}

// A redirected handle fails here. input_is_redirected in the stdin device takes that false as
// redirected input.
bool ConsoleModel::get_console_mode(ConsoleHandle handle, std::uint32_t& mode) {
  if (is_console_input(handle)) {
    mode = input_mode_;
    return true;
  }
  if (is_console_output(handle)) {
    mode = output_mode_;
    return true;
  }
  return false;
}

bool ConsoleModel::set_console_mode(ConsoleHandle handle, std::uint32_t mode) {
  if (is_console_input(handle)) {
    input_mode_ = mode;
    return true;
  }
  if (is_console_output(handle)) {
    output_mode_ = mode;
    return true;
  }
  return false;
}

// --- Internals -----------------------------------------------------------------

bool ConsoleModel::is_console_input(ConsoleHandle handle) const {
  // A handle counts as console input only while input is not marked redirected, so every mode call
  // on a redirected handle returns false.
  return handle == INPUT_HANDLE && !input_redirected_;
}

bool ConsoleModel::is_console_output(ConsoleHandle handle) const {
  return handle == OUTPUT_HANDLE && !output_redirected_;
}

bool ConsoleModel::in_buffer(ConsoleCoord cell) const {
  return cell.x >= 0 && cell.x < width_ && cell.y >= 0 && cell.y < height_;
}

// Each row keeps one RowChange whose span grows to cover every mark; marking 5 to 9 and then 2 to
// 4 on one row leaves 2 to 9.
[[gnu::hot]] void ConsoleModel::mark_changed(int y, int x_first, int x_last) {
  if (all_changed_) {
    return;
  }
  int& index = change_index_[static_cast<std::size_t>(y)];
  if (index < 0) {
    index = static_cast<int>(changes_.size());
    changes_.push_back({static_cast<std::int16_t>(y), static_cast<std::int16_t>(x_first),
                        static_cast<std::int16_t>(x_last)});
    return;
  }
  RowChange& change = changes_[static_cast<std::size_t>(index)];
  change.first = std::min(change.first, static_cast<std::int16_t>(x_first));
  change.last = std::max(change.last, static_cast<std::int16_t>(x_last));
}

[[gnu::hot]] void ConsoleModel::mark_written(int y, int x_first, int x_last) {
  mark_changed(y, x_first, x_last);
  // Once every cell is known (always, unless a presenter of a real terminal asked
  // otherwise) this costs nothing.
  if (unknown_cells_ == 0) {
    return;
  }
  // Each cell turned from unknown to known lowers the count by one, so unknown_cells_ reaching 0
  // lets later calls return early.
  const std::size_t row = static_cast<std::size_t>(&at(0, y) - cells_.data());
  for (int x = x_first; x <= x_last; ++x) {
    std::uint8_t& known = known_[row + static_cast<std::size_t>(x)];
    if (known == 0) {
      known = 1;
      --unknown_cells_;
    }
  }
}

// flags is read from x_first on. The count gains one for each known cell made unknown and loses
// one for each unknown cell made known. The add comes before the subtract, so the count never goes
// below zero in between.
void ConsoleModel::copy_known(int y, int x_first, int x_last, const std::uint8_t* flags) {
  const std::size_t row = static_cast<std::size_t>(&at(0, y) - cells_.data());
  for (int x = x_first; x <= x_last; ++x) {
    std::uint8_t& known = known_[row + static_cast<std::size_t>(x)];
    const std::uint8_t flag = flags[x - x_first];
    unknown_cells_ += known == 0 ? 0 : 1;
    unknown_cells_ -= flag == 0 ? 0 : 1;
    known = flag;
  }
}

// x_last is inclusive. The filled span is marked written, so it counts as changed and known.
void ConsoleModel::set_cells(int y, int x_first, int x_last, ConsoleCell fill) {
  ConsoleCell* row = &at(0, y);
  std::fill(row + x_first, row + x_last + 1, fill);
  mark_written(y, x_first, x_last);
}
