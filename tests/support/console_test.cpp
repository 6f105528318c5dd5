// The base fixture.
#include "tests/support/console_test.h"

#include "platform/console_platform.h"
#include "tests/support/process_records.h"

ConsoleStarved::ConsoleStarved()
    : std::runtime_error("the code under test waits for console input that the test's "
                         "script never supplies") {}

void ConsoleTest::SetUp() {
  // restart installs the console and resets the records, so SetUp needs nothing else.
  restart(80, 25);
}

void ConsoleTest::TearDown() {
  platform_install(nullptr);
  reset_process_records();
}

void ConsoleTest::restart(std::int16_t width, std::int16_t height) {
  use_console(width, height);
  reset_process_records();
}

MemoryConsole& ConsoleTest::console() {
  // console_ is null until SetUp or use_console has made a console.
  return *console_;
}

void ConsoleTest::use_console(std::int16_t width, std::int16_t height) {
  auto fresh = std::make_unique<MemoryConsole>(width, height);
  // A read with no scripted input left becomes an exception, so the test fails instead of
  // blocking.
  fresh->set_starvation_handler([] { throw ConsoleStarved(); });
  // The platform is pointed at the new console before the move, so the old console is destroyed
  // only after nothing points at it; the move keeps the same object, so the pointer stays valid.
  platform_install(fresh.get());
  console_ = std::move(fresh);
}

std::vector<std::string> ConsoleTest::screen() const {
  return console_->window_lines();
}

std::string ConsoleTest::screen_row(int row) const {
  return console_->window_row(row);
}

ScreenCursor ConsoleTest::cursor() const {
  const ConsoleCoord cell = console_->cursor();
  const ConsoleRect window = console_->window();
  // Converts buffer cells to 1-based window positions: for example, cell x 4, y 10 in a window
  // with top 10 and left 0 is row 1, column 5.
  return {cell.y - window.top + 1, cell.x - window.left + 1};
}

std::vector<std::string> ConsoleTest::screen_with(std::vector<std::string> rows) const {
  const ConsoleRect window = console_->window();
  const int height = window.bottom - window.top + 1;
  // resize pads with empty rows up to the window height and drops any rows past it.
  rows.resize(static_cast<std::size_t>(height));
  return rows;
}
