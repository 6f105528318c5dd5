// console_print into the in-memory console, each case next to memcpy of the same
// bytes, and the long run next to its real floor: the same bytes turned into cells in
// a buffer of the console's layout. Heap allocations per print are reported as
// allocs/op.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "console/console_print.h"
#include "installed_console.h"

namespace {

// 78 printable bytes and CR LF: one 80-column line.
const std::string line = std::string(78, 'x') + "\r\n";
// A long run that never reaches the bottom of an 80 by 25 window.
const std::string run(1024, 'x');

void report(benchmark::State& state, std::uint64_t allocations, std::size_t bytes_per_call) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes_per_call));
  state.counters["allocs/op"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void memcpy_bytes(benchmark::State& state, const std::string& bytes) {
  char target[2048];
  for (auto _ : state) {
    benchmark::DoNotOptimize(target);
    // Bytes, not a C string: no terminator is wanted.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(target, bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_memcpy_run(benchmark::State& state) {
  memcpy_bytes(state, run);
}

// One cell per byte, the character and the attribute, in an 80 by 25 buffer of cells
// from its top-left corner: what printing the run has to do at the least. Each cell
// is stored as one 32-bit word (character low, attribute high), the fastest way.
void BM_cells_run(benchmark::State& state) {
  static_assert(sizeof(ConsoleCell) == 4);
  std::vector<ConsoleCell> buffer(80 * 25);
  constexpr std::uint32_t attribute_bits = std::uint32_t{7} << 16;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.data());
    auto* cells = reinterpret_cast<unsigned char*>(buffer.data());
    for (std::size_t i = 0; i < run.size(); ++i) {
      const std::uint32_t word = static_cast<std::uint8_t>(run[i]) | attribute_bits;
      std::memcpy(cells + i * sizeof word, &word, sizeof word);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * run.size()));
}

void BM_print_run(benchmark::State& state) {
  InstalledConsole console(80, 25);
  console_print(run.data(), run.size(), 0); // first-call set-up stays out of the figures
  const std::uint64_t before = alloc_count();
  for (auto _ : state) {
    console->set_cursor(ConsoleCoord{0, 0});
    console_print(run.data(), run.size(), 0);
  }
  report(state, alloc_count() - before, run.size());
}

void BM_memcpy_line(benchmark::State& state) {
  memcpy_bytes(state, line);
}

// Every line scrolls the whole 80 by 25 buffer up one row.
void BM_print_line_bottom_80x25(benchmark::State& state) {
  InstalledConsole console(80, 25);
  console->set_cursor(ConsoleCoord{0, 24});
  console_print(line.data(), line.size(), 0);
  const std::uint64_t before = alloc_count();
  for (auto _ : state) {
    console_print(line.data(), line.size(), 0);
  }
  report(state, alloc_count() - before, line.size());
}

// Every line moves the view and the window one row down the tall buffer; before the
// window reaches the buffer's end (where the whole buffer would scroll) it is put
// back at the top, outside the timing.
void BM_print_line_bottom_80x9001(benchmark::State& state) {
  constexpr std::int16_t height = 9001;
  InstalledConsole console(80, height);
  console->set_cursor(ConsoleCoord{0, 24});
  console_print(line.data(), line.size(), 0);
  const std::uint64_t before = alloc_count();
  for (auto _ : state) {
    if (console->window().bottom == height - 1) {
      state.PauseTiming();
      console->set_window(ConsoleRect{0, 0, 79, 24});
      console->set_cursor(ConsoleCoord{0, 24});
      console_capture_screen();
      state.ResumeTiming();
    }
    console_print(line.data(), line.size(), 0);
  }
  report(state, alloc_count() - before, line.size());
}

} // namespace

BENCHMARK(BM_memcpy_run);
BENCHMARK(BM_cells_run);
BENCHMARK(BM_print_run);
BENCHMARK(BM_memcpy_line);
BENCHMARK(BM_print_line_bottom_80x25);
BENCHMARK(BM_print_line_bottom_80x9001);
