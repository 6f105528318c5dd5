// One ordinary turn of the chase game through the terminal backend's whole path, in
// one process: the key's bytes decoded into records, the game's turn on the console,
// and the renderer's update. Figures on 80 by 25, 200 by 60 and 400 by 200: a turn
// changes a few cells, so the larger terminals should cost what the smallest costs,
// which is their floor.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/chase_game.h"
#include "game/game_flow.h"
#include "platform/memory/memory_console.h"
#include "platform/posix/terminal_keys.h"
#include "platform/posix/terminal_renderer.h"
#include "tests/platform/posix/terminal_caps_sets.h"
#include "tests/support/process_records.h"

namespace {

// A game set up at difficulty 5 on a fixed clock, then given a field of barriers only,
// so that no turn scrolls or climbs and none ends the game; the terminal shows its
// board.
class TerminalGame {
public:
  TerminalGame(std::int16_t width, std::int16_t height) : console_(width, height) {
    reset_process_records();
    platform_install(&console_);
    console_.set_starvation_handler([] {
      std::fputs("bench_terminal_turn: the keys ran dry\n", stderr);
      std::abort();
    });
    console_.set_clock_ms(12'345'678);
    console_.type_text("5");
    console_.press_key(ConsoleKey::enter);
    game_start(0, nullptr);
    game_ask_difficulty();
    game_set_up();
    for (int i = 1; i < GRID_CELLS; ++i) {
      chase_game.grid.cell[i] = CELL_BARRIER;
    }
    console_.set_cells_unknown();
    renderer_.start(width, height, {0, 0}, false);
    game_draw_board();
    out_.reserve(1 << 20);
    out_.clear();
    renderer_.update(console_, out_);
    // Lazy set-up of the key reader happens in the first turns.
    for (int turn = 0; turn < 10; ++turn) {
      play_turn();
    }
  }
  ~TerminalGame() {
    platform_install(nullptr);
    game_reset();
  }
  TerminalGame(const TerminalGame&) = delete;
  TerminalGame& operator=(const TerminalGame&) = delete;

  // Right and left in turn: every turn moves both markers. Returns the update's bytes.
  std::size_t play_turn() {
    decoded_.records.clear();
    decoder_.feed(right_ ? "h" : "g", decoded_);
    right_ = !right_;
    for (const InputRecord& record : decoded_.records) {
      console_.queue_record(record);
    }
    game_turn();
    out_.clear();
    renderer_.update(console_, out_);
    return out_.size();
  }

private:
  MemoryConsole console_;
  TerminalKeyDecoder decoder_{true};
  DecodedInput decoded_;
  TerminalRenderer renderer_{true, TERMINAL_CAPS_XTERM};
  std::string out_;
  bool right_ = true;
};

void BM_TerminalTurn(benchmark::State& state) {
  TerminalGame game(static_cast<std::int16_t>(state.range(0)),
                    static_cast<std::int16_t>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += game.play_turn();
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalTurn)
    ->Args({80, 25})
    ->Args({200, 60})
    ->Args({400, 200})
    ->Unit(benchmark::kMicrosecond);

} // namespace
