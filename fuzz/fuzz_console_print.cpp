// console_print and its companions (console_print_harness.h) on buffers up to 132 by
// 60 with up to 64 operations: every geometry case at a bounded cost per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/console_print_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  console_print_input(bytes, size, {132, 60, 60, 64, 3000});
  return 0;
}
