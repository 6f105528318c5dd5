// console_print and its companions (console_print_harness.h) on tall buffers, up to
// 16 by 9001 with windows up to 60 rows, as a console with a long scrollback has: few
// and short operations per input, so each input stays cheap however large its buffer.
#include <cstddef>
#include <cstdint>

#include "fuzz/console_print_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  console_print_input(bytes, size, {16, 9001, 60, 4, 256});
  return 0;
}
