#include "platform/console_platform.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/detached_console.h"

// Cells are built as 32-bit words: the character in the low byte, the attribute in
// the high half.
static_assert(sizeof(ConsoleCell) == 4 && offsetof(ConsoleCell, ch) == 0 &&
              offsetof(ConsoleCell, attributes) == 2);
static_assert(std::endian::native == std::endian::little);

namespace {

DetachedConsole detached_console;
ConsolePlatform* current_backend = &detached_console;

} // namespace

ConsolePlatform& platform() {
  return *current_backend;
}

void platform_install(ConsolePlatform* backend) {
  current_backend = backend != nullptr ? backend : &detached_console;
}

bool ConsolePlatform::write_characters(ConsoleHandle handle, const std::uint8_t* chars,
                                       std::uint32_t count, std::uint16_t attributes,
                                       ConsoleCoord first) {
  // Raw stack storage: a ConsoleCell array would set every cell to its default first.
  alignas(ConsoleCell) std::byte storage[sizeof(ConsoleCell) * WRITE_CHARACTERS_MAX];
  count = std::min(count, WRITE_CHARACTERS_MAX);
  if (chars == nullptr) {
    return false;
  }
  const std::uint32_t attribute_bits = std::uint32_t{attributes} << 16;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t word = chars[i] | attribute_bits;
    std::memcpy(storage + i * sizeof(ConsoleCell), &word, sizeof word);
  }
  ConsoleRect region{first.x, first.y, static_cast<std::int16_t>(first.x + count - 1), first.y};
  return write_output(handle, reinterpret_cast<const ConsoleCell*>(storage),
                      ConsoleCoord{static_cast<std::int16_t>(count), 1}, ConsoleCoord{0, 0},
                      region);
}
