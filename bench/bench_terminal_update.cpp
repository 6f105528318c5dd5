// Time of one terminal update for the chase game's screen work, on an 80 by 25 and a
// 400 by 200 terminal: an update with nothing changed, an ordinary turn (two markers
// moved) and the first board on a terminal the program has just started on. An update
// should cost in proportion to what changed, not to the terminal's area; each figure
// stands beside the same work on the smaller terminal, and the first board beside the
// floor of any painting, one pass writing the board's bytes into a string.
#include <benchmark/benchmark.h>
#include <random>
#include <string>

#include "platform/posix/terminal_renderer.h"
#include "tests/platform/posix/game_screen.h"
#include "tests/platform/posix/terminal_caps_sets.h"

namespace {

using namespace game_screen;

struct Screen {
  Screen(std::int16_t columns, std::int16_t rows)
      : width(columns), height(rows), random(2024), field(new_field(random, 6)),
        console(columns, rows) {
    out.reserve(1 << 20);
    restart();
    update();
  }

  void restart() {
    console.set_cells_unknown();
    renderer.start(width, height, {0, static_cast<std::int16_t>(height - 1)}, false);
    draw_board(console, field, markers);
  }

  std::size_t update() {
    out.clear();
    renderer.update(console, out);
    return out.size();
  }

  std::int16_t width;
  std::int16_t height;
  std::mt19937 random;
  Field field;
  Markers markers;
  MemoryConsole console;
  TerminalRenderer renderer{true, TERMINAL_CAPS_XTERM};
  std::string out;
};

Screen make_screen(const benchmark::State& state) {
  return Screen(static_cast<std::int16_t>(state.range(0)),
                static_cast<std::int16_t>(state.range(1)));
}

void BM_UpdateNothingChanged(benchmark::State& state) {
  Screen screen = make_screen(state);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += screen.update();
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The console work of the turn is timed too: it is the same on both sizes.
void BM_UpdateOrdinaryTurn(benchmark::State& state) {
  Screen screen = make_screen(state);
  int step = 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    turn(screen.console, screen.markers, step);
    step = -step;
    bytes += screen.update();
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_UpdateFirstBoard(benchmark::State& state) {
  Screen screen = make_screen(state);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    screen.restart();
    state.ResumeTiming();
    bytes += screen.update();
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The floor under the first board, where every cell of the window has changed: one
// pass reading every cell (counting those that are not blank), and the board's bytes
// appended to a string.
void BM_UpdateFirstBoardFloor(benchmark::State& state) {
  Screen screen = make_screen(state);
  screen.restart();
  screen.update();
  const std::string board = screen.out;
  std::string out;
  out.reserve(board.size());
  for (auto _ : state) {
    std::size_t marked = 0;
    for (std::int16_t y = 0; y < screen.height; ++y) {
      const ConsoleCell* row = screen.console.row_cells(y);
      for (std::int16_t x = 0; x < screen.width; ++x) {
        marked += row[x].ch != ' ' ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(marked);
    out.clear();
    out.append(board);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(board.size());
}

} // namespace

BENCHMARK(BM_UpdateNothingChanged)->Args({80, 25})->Args({400, 200});
BENCHMARK(BM_UpdateOrdinaryTurn)->Args({80, 25})->Args({400, 200});
BENCHMARK(BM_UpdateFirstBoard)->Args({80, 25})->Args({400, 200});
BENCHMARK(BM_UpdateFirstBoardFloor)->Args({80, 25})->Args({400, 200});
