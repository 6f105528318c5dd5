/*
 * Keeps the process-wide backend behind one pointer that starts at a built-in detached console,
 * and gives write_characters a default that lays the bytes out as one row of cells and hands that
 * row to write_output.
 */
#include "platform/console_platform.h"

#include <algorithm>
#include <array>

#include "platform/detached_console.h"

namespace {

DetachedConsole detached_console;
ConsolePlatform* current_backend = &detached_console;

} // namespace

ConsolePlatform& platform() {
  return *current_backend;
}

void platform_install(ConsolePlatform* backend) {
  // A null backend puts the detached console back, so platform() always has an object to return.
  current_backend = backend != nullptr ? backend : &detached_console;
}

bool ConsolePlatform::write_characters(ConsoleHandle handle, const std::uint8_t* chars,
                                       std::uint32_t count, std::uint16_t attributes,
                                       ConsoleCoord first) {
  if (chars == nullptr) {
    return false;
  }
  // Clamping to the array's size keeps the loop inside cells; five bytes at x 10 make the region
  // from column 10 to 14 of row first.y.
  count = std::min(count, WRITE_CHARACTERS_MAX);
  std::array<ConsoleCell, WRITE_CHARACTERS_MAX> cells;
  for (std::uint32_t i = 0; i < count; ++i) {
    cells[i] = {chars[i], attributes};
  }
  const auto width = static_cast<std::int16_t>(count);
  ConsoleRect region{first.x, first.y, static_cast<std::int16_t>(first.x + width - 1), first.y};
  return write_output(handle, cells.data(), ConsoleCoord{width, 1}, ConsoleCoord{0, 0}, region);
}
