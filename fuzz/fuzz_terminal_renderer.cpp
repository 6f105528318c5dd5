// The terminal renderer over arbitrary console operations: cell writes, fills,
// scrolls, cursor moves and visibility, windows smaller than the buffer, resizes; on a
// terminal with any mix of capabilities.
// After every update the renderer's bytes, fed to an independent terminal emulator
// (libvterm), make its screen, cursor and cursor visibility those of the console's
// window.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/posix/terminal_renderer.h"
#include "tests/platform/posix/vterm_oracle.h"

namespace {

// Every console call here targets the output handle; the driver never writes through any other.
constexpr ConsoleHandle OUT = MemoryConsole::OUTPUT_HANDLE;
// Terminals up to this size: every row and column case, with updates kept cheap.
constexpr int SIDE_MAX = 24;
// Each input yields at most this many renderer updates, each compared against the emulator.
constexpr int UPDATES_MAX = 12;

class Driver {
public:
  // The emulator is given shell output, a red-on-blue colour and a hidden cursor before the
  // renderer starts, so the first update must correct a screen it did not draw.
  Driver(FuzzedDataProvider& data, int width, int height, bool utf8, const TerminalCaps& caps)
      : data_(data), utf8_(utf8), hides_cursor_(caps.cursor_visibility), width_(width),
        height_(height), term_(std::make_unique<VTermOracle>(width, height, utf8)),
        console_(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)),
        renderer_(utf8, caps) {
    // What a shell left on the terminal: unknown to the console.
    term_->feed("$ previous output\r\n\x1b[31;44m\x1b[?25l$ ");
    console_.set_cells_unknown();
    const VTermPos at = term_->cursor();
    // The renderer starts from the cursor position the emulator actually holds after the shell
    // text, not from the origin.
    renderer_.start(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                    {static_cast<std::int16_t>(at.col), static_cast<std::int16_t>(at.row)},
                    caps.repeat);
    // The renderer's mode setup goes to the emulator before any update, so every comparison sees a
    // terminal in those modes.
    term_->feed(renderer_.enter_modes());
  }

  // Draws one console operation from the data; values 0 and 1 both write cells, so writes come up
  // twice as often as any other case.
  void operation() {
    std::uint32_t written = 0;
    switch (data_.ConsumeIntegralInRange(0, 9)) {
    case 0:
    case 1:
      write_cells();
      break;
    case 2:
      // Counts run from zero to the whole buffer, so a fill from a late start may reach past the
      // last cell; on a 3 by 2 buffer the count is 0 to 6.
      console_.fill_character(OUT, byte(), count(), coord(), written);
      break;
    case 3:
      console_.fill_attribute(OUT, attribute(), count(), coord(), written);
      break;
    case 4: {
      // The scroll a print makes at the bottom: the whole buffer up one row.
      const ConsoleRect all{0, 1, static_cast<std::int16_t>(width_ - 1),
                            static_cast<std::int16_t>(height_ - 1)};
      // On a one-row buffer this source rectangle is empty, its top 1 below its bottom 0.
      console_.scroll_buffer(OUT, all, nullptr, {0, 0}, {' ', attribute()});
      break;
    }
    case 5: {
      const ConsoleRect source = rect();
      console_.scroll_buffer(OUT, source, nullptr, coord(), {byte(), attribute()});
      break;
    }
    case 6:
      console_.set_cursor_position(OUT, coord());
      break;
    case 7: {
      ConsoleCursorInfo info;
      info.visible = data_.ConsumeBool();
      console_.set_cursor_info(OUT, info);
      break;
    }
    case 8:
      resize();
      break;
    default:
      // A window smaller than the buffer is shown from the terminal's corner.
      console_.set_window(data_.ConsumeBool()
                              ? rect()
                              : ConsoleRect{0, 0, static_cast<std::int16_t>(width_ - 1),
                                            static_cast<std::int16_t>(height_ - 1)});
      break;
    }
  }

  // The byte buffer is cleared first, so the emulator receives only this update's output;
  // hides_cursor_ tells the oracle whether the terminal can show cursor visibility at all.
  void update_and_compare() {
    bytes_.clear();
    renderer_.update(console_, bytes_);
    term_->feed(bytes_);
    const ::testing::AssertionResult same = matches_console(*term_, console_, utf8_, hides_cursor_);
    FUZZ_CHECK(same, "%s", same.message());
  }

private:
  std::int16_t x() { return data_.ConsumeIntegralInRange<std::int16_t>(0, width_ - 1); }
  std::int16_t y() { return data_.ConsumeIntegralInRange<std::int16_t>(0, height_ - 1); }
  ConsoleCoord coord() { return {x(), y()}; }
  // Sorting the two corners keeps left not past right and top not past bottom; corners (3,1) and
  // (0,2) give {0,1,3,2}, and equal corners give one cell.
  ConsoleRect rect() {
    const ConsoleCoord a = coord();
    const ConsoleCoord b = coord();
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  std::uint32_t count() {
    return data_.ConsumeIntegralInRange<std::uint32_t>(0, static_cast<std::uint32_t>(width_) *
                                                              static_cast<std::uint32_t>(height_));
  }
  std::uint8_t byte() { return data_.ConsumeIntegral<std::uint8_t>(); }
  // Half the time the plain attribute 7, otherwise any 16-bit value, including bits the renderer
  // may not map.
  std::uint16_t attribute() {
    return data_.ConsumeBool() ? 7 : data_.ConsumeIntegral<std::uint16_t>();
  }

  // A block at most three rows tall whose region may run past the buffer's right or bottom edge:
  // at x 20 with w 24 on a width of 24 the right edge is 43.
  void write_cells() {
    const ConsoleCoord at = coord();
    const auto w = data_.ConsumeIntegralInRange<std::int16_t>(1, static_cast<std::int16_t>(width_));
    const auto h = data_.ConsumeIntegralInRange<std::int16_t>(
        1, static_cast<std::int16_t>(std::min(height_, 3)));
    std::vector<ConsoleCell> cells(static_cast<std::size_t>(w * h));
    const std::uint16_t attr = attribute();
    for (ConsoleCell& cell : cells) {
      // About one cell in eight takes its own attribute, so runs of one attribute are broken at
      // random points.
      cell = {byte(), data_.ConsumeIntegralInRange(0, 7) == 0 ? attribute() : attr};
    }
    ConsoleRect region{at.x, at.y, static_cast<std::int16_t>(at.x + w - 1),
                       static_cast<std::int16_t>(at.y + h - 1)};
    console_.write_output(OUT, cells.data(), {w, h}, {0, 0}, region);
  }

  // width_ and height_ change first, so later coordinates stay inside the new buffer; console,
  // emulator and renderer then all take the same size, and the window is reset to the whole
  // buffer.
  void resize() {
    width_ = data_.ConsumeIntegralInRange(1, SIDE_MAX);
    height_ = data_.ConsumeIntegralInRange(1, SIDE_MAX);
    const auto w = static_cast<std::int16_t>(width_);
    const auto h = static_cast<std::int16_t>(height_);
    console_.set_buffer_size(w, h);
    console_.set_window({0, 0, static_cast<std::int16_t>(w - 1), static_cast<std::int16_t>(h - 1)});
    term_->resize(width_, height_);
    renderer_.resize(w, h);
  }

  // A reference: the provider must outlive the driver, as it does in the entry point.
  FuzzedDataProvider& data_;
  bool utf8_;
  bool hides_cursor_;
  int width_;
  int height_;
  std::unique_ptr<VTermOracle> term_;
  MemoryConsole console_;
  TerminalRenderer renderer_;
  std::string bytes_;
};

// Any mix of what a terminal may do beyond VT100; always a screen.
TerminalCaps fuzzed_caps(FuzzedDataProvider& data) {
  // One bit per capability: 0x41 gives margins and cursor visibility only.
  const auto bits = data.ConsumeIntegral<std::uint8_t>();
  TerminalCaps caps{.screen = true};
  caps.margins = (bits & 0x01) != 0;
  caps.row_address = (bits & 0x02) != 0;
  caps.column_address = (bits & 0x04) != 0;
  caps.insert_delete_lines = (bits & 0x08) != 0;
  caps.reverse_index = (bits & 0x10) != 0;
  caps.erase_chars = (bits & 0x20) != 0;
  caps.cursor_visibility = (bits & 0x40) != 0;
  caps.repeat = (bits & 0x80) != 0;
  // Synchronized output comes from its own byte, not from the capability bits.
  caps.synchronized = data.ConsumeBool();
  return caps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const bool utf8 = data.ConsumeBool();
  const TerminalCaps caps = fuzzed_caps(data);
  const int width = data.ConsumeIntegralInRange(1, SIDE_MAX);
  const int height = data.ConsumeIntegralInRange(1, SIDE_MAX);
  Driver driver(data, width, height, utf8, caps);
  // Once the data runs out the loop stops, but operations already begun read zeros, the provider's
  // values when it is empty.
  for (int updates = 0; data.remaining_bytes() > 0 && updates < UPDATES_MAX; ++updates) {
    const int operations = data.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < operations; ++i) {
      driver.operation();
    }
    driver.update_and_compare();
  }
  return 0;
}
