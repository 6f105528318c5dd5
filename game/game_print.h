// The two print flags values the game passes for every text it puts on the console.
#pragma once

#include <cstdint>

#include "console/print_items.h"

// A bit set on every item the game prints; the print items give it no effect.
constexpr std::int32_t GAME_PRINT_MARK = 16;

constexpr std::int32_t GAME_PRINT_ITEM = GAME_PRINT_MARK;                 // the text alone
constexpr std::int32_t GAME_PRINT_LINE = GAME_PRINT_MARK | PRINT_NEWLINE; // then "\r\n"
constexpr std::int32_t GAME_CONSOLE = 0; // file number of the console
