// Every process-wide record back at its start, as a fresh process has it: for test
// fixtures, benchmarks and fuzz targets, which run many programs in one process.
#pragma once

#include "console/console_screen.h"
#include "game/chase_game.h"
#include "input/input_statement.h"
#include "input/key_queue.h"
#include "runtime/rnd.h"
#include "runtime/rt_context.h"
#include "runtime/timer.h"

// The runtime context and file entries, the timer's choice of clock, the random
// generator, the screen record, the key queue, the input statement with the standard
// input device, and the game.
inline void reset_process_records() {
  rt_reset();
  timer_reset();
  rnd_reset();
  console_screen_reset();
  key_reset();
  input_reset();
  game_reset();
}
