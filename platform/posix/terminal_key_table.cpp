/*
 * Maps the final bytes and numbers of terminal escape sequences to console keys for the key
 * decoder. Each lookup writes key and returns true only on a match; on false, key is left as the
 * caller set it.
 */
#include "platform/posix/terminal_key_table.h"

#include <array>

bool key_for_final(std::uint8_t final_byte, ConsoleKey& key) {
  switch (final_byte) {
  case 'A':
    key = ConsoleKey::up;
    return true;
  case 'B':
    key = ConsoleKey::down;
    return true;
  case 'C':
    key = ConsoleKey::right;
    return true;
  case 'D':
    key = ConsoleKey::left;
    return true;
  case 'H':
    key = ConsoleKey::home;
    return true;
  case 'F':
    key = ConsoleKey::end;
    return true;
  case 'E':
    key = ConsoleKey::clear;
    return true;
  case 'P':
  case 'Q':
  case 'R':
  case 'S':
    // P to S land on F1 to F4 by offset from f1, so those four keys must stay consecutive in
    // ConsoleKey: 'R' gives f1 + 2, which is F3.
    key = static_cast<ConsoleKey>(static_cast<int>(ConsoleKey::f1) + (final_byte - 'P'));
    return true;
  default:
    return false;
  }
}

// Only the cursor keys; the caller adds Shift or Ctrl according to whether the sequence was CSI or
// SS3.
bool key_for_rxvt_final(std::uint8_t final_byte, ConsoleKey& key) {
  switch (final_byte) {
  case 'a':
    key = ConsoleKey::up;
    return true;
  case 'b':
    key = ConsoleKey::down;
    return true;
  case 'c':
    key = ConsoleKey::right;
    return true;
  case 'd':
    key = ConsoleKey::left;
    return true;
  default:
    return false;
  }
}

// The number of CSI n ~ (and its rxvt forms): 1 and 4 from the linux console,
// screen and tmux, 7 and 8 from rxvt, 11 to 15 from rxvt and old xterms.
bool key_for_tilde_number(int number, ConsoleKey& key) {
  struct Entry {
    int number;
    ConsoleKey key;
  };
  // Numbers with no entry, such as 9, 10, 16 and 22, give false; 1 and 7 both give Home, as 4 and
  // 8 both give End.
  static constexpr std::array<Entry, 20> entries{{
      {1, ConsoleKey::home}, {2, ConsoleKey::insert},  {3, ConsoleKey::del},
      {4, ConsoleKey::end},  {5, ConsoleKey::page_up}, {6, ConsoleKey::page_down},
      {7, ConsoleKey::home}, {8, ConsoleKey::end},     {11, ConsoleKey::f1},
      {12, ConsoleKey::f2},  {13, ConsoleKey::f3},     {14, ConsoleKey::f4},
      {15, ConsoleKey::f5},  {17, ConsoleKey::f6},     {18, ConsoleKey::f7},
      {19, ConsoleKey::f8},  {20, ConsoleKey::f9},     {21, ConsoleKey::f10},
      {23, ConsoleKey::f11}, {24, ConsoleKey::f12},
  }};
  for (const Entry& entry : entries) {
    if (entry.number == number) {
      key = entry.key;
      return true;
    }
  }
  return false;
}
