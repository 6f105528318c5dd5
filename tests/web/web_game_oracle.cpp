// What the browser tests compare the page with, from the native code: the in-memory
// console's picture of a game planned from the first board a page shows, and the key
// records the console gives for keys of the US layout. One JSON value per line on
// standard output.
//
//   web_game_oracle difficulty ENDING   the difficulty to type for a game to ENDING
//                                       (quit, catch or escape)
//   web_game_oracle game ENDING [WxH]   reads the first board's rows, prints the plan
//                                       ({"keys": ..., "closing": ...}, or {"keys": null,
//                                       "why": ...}) and then each screen: the board,
//                                       after each key, after the closing line; on a
//                                       window of W by H cells at the top-left of the
//                                       80 by 25 buffer when given, as a page sized
//                                       to a small screen has it
//   web_game_oracle keys                reads one case a line, prints its records
//
// A key case is a list of steps: "+shift" / "-shift" press or release a modifier
// (shift, ctrl, alt, rctrl, ralt), "caps" presses Caps Lock, "numlock-on" and
// "numlock-off" set the Num Lock light without a key, any other step presses and
// releases a key: a named one (enter, f5, kp7, ...) or the key that types a character
// without Shift ("a", "1", ";").
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/chase_game.h"
#include "game/game_flow.h"
#include "platform/console_platform.h"
#include "platform/cp437.h"
#include "platform/memory/memory_console.h"
#include "platform/us_keyboard.h"
#include "tests/game/game_plan.h"
#include "tests/support/process_records.h"

namespace {

// The line typed after an ending, which the game reads and ends with.
constexpr std::string_view CLOSING_LINE = "x";

const Script* find_script(std::string_view ending) {
  for (const Script* script : {&QUIT, &CATCH, &ESCAPE}) {
    if (ending == script->ending) {
      return script;
    }
  }
  return nullptr;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + '"';
}

void print_line(const std::string& json) {
  std::fputs((json + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The window as the page shows it: each cell's byte as its code page 437 glyph, and
// the cursor counted from 0 within the window.
void print_screen(const MemoryConsole& console) {
  const ConsoleRect window = console.window();
  std::string json = "{\"rows\":[";
  for (std::int16_t y = window.top; y <= window.bottom; ++y) {
    std::string row;
    for (std::int16_t x = window.left; x <= window.right; ++x) {
      row += cp437_glyph_utf8(console.cell(x, y).ch);
    }
    json += (y == window.top ? "" : ",") + json_string(row);
  }
  const ConsoleCoord cursor = console.cursor();
  json += "],\"cursor_row\":" + std::to_string(cursor.y - window.top) +
          ",\"cursor_col\":" + std::to_string(cursor.x - window.left) +
          ",\"cursor_visible\":" + (console.cursor_visible() ? "true" : "false") + "}";
  print_line(json);
}

// The console of the replayed game; it must outlive the game's exit handlers.
MemoryConsole* game_console = nullptr;

// Replays the planned game on the in-memory console, seeded as the page's game was,
// printing every screen the page must show. Ends through the game's own exit.
[[noreturn]] void replay(const Script& script, const std::string& keys, std::uint64_t clock_ms,
                         ConsoleCoord window) {
  game_console = new MemoryConsole(80, 25);
  MemoryConsole& console = *game_console;
  console.set_window(
      {0, 0, static_cast<std::int16_t>(window.x - 1), static_cast<std::int16_t>(window.y - 1)});
  platform_install(game_console);
  reset_process_records();
  console.set_clock_ms(clock_ms);
  // An ending waits for the closing line: its screen, then the line typed.
  static bool closing_typed = false;
  console.set_starvation_handler([&console] {
    if (closing_typed) {
      print_line(R"({"error": "the game waits for input after its closing line"})");
      std::_Exit(1);
    }
    print_screen(console);
    console.type_text(CLOSING_LINE);
    console.press_key(ConsoleKey::enter);
    closing_typed = true;
  });
  // The last screen is the one the program leaves: after the quit key or the closing
  // line, once the runtime's own exit handlers (registered later, so run earlier) ran.
  std::atexit([] {
    print_screen(*game_console);
    std::_Exit(0);
  });
  console.type_text(script.difficulty);
  console.press_key(ConsoleKey::enter);
  game_start(0, nullptr);
  game_ask_difficulty();
  game_set_up();
  game_pursuit_check();
  print_screen(console);
  for (const char key : keys) {
    console.type_text(std::string(1, key));
    game_turn();
    game_pursuit_check();
    print_screen(console);
  }
  print_line(R"({"error": "the planned keys did not end the game"})");
  std::_Exit(1);
}

int plan_game(const Script& script, ConsoleCoord window) {
  Screen board;
  for (std::string row; std::getline(std::cin, row);) {
    board.push_back(row);
  }
  board.resize(25);
  std::uint64_t clock_ms = 0;
  if (!find_clock(board, std::stoi(script.difficulty) + 1, clock_ms)) {
    print_line(R"({"keys": null, "why": "no seed gives this board"})");
    return 0;
  }
  const std::optional<std::string> keys = plan_keys(script, clock_ms);
  if (!keys) {
    print_line(R"({"keys": null, "why": "the rules allow no such game from this board"})");
    return 0;
  }
  print_line("{\"keys\":" + json_string(*keys) + ",\"closing\":" + json_string(CLOSING_LINE) +
             ",\"clock_ms\":" + std::to_string(clock_ms) + "}");
  replay(script, *keys, clock_ms, window);
}

// --- Key records -------------------------------------------------------------------

struct Modifier {
  std::string_view name;
  ConsoleKey key;
  std::uint32_t bit;
};

constexpr Modifier MODIFIERS[] = {
    {"shift", ConsoleKey::shift, KEYSTATE_SHIFT},
    {"ctrl", ConsoleKey::control, KEYSTATE_LEFT_CTRL},
    {"rctrl", ConsoleKey::control, KEYSTATE_RIGHT_CTRL},
    {"alt", ConsoleKey::alt, KEYSTATE_LEFT_ALT},
    {"ralt", ConsoleKey::alt, KEYSTATE_RIGHT_ALT},
};

struct NamedKey {
  std::string_view name;
  ConsoleKey key;
};

constexpr NamedKey NAMED_KEYS[] = {
    {"enter", ConsoleKey::enter},
    {"escape", ConsoleKey::escape},
    {"backspace", ConsoleKey::backspace},
    {"tab", ConsoleKey::tab},
    {"space", ConsoleKey::space},
    {"up", ConsoleKey::up},
    {"down", ConsoleKey::down},
    {"left", ConsoleKey::left},
    {"right", ConsoleKey::right},
    {"home", ConsoleKey::home},
    {"end", ConsoleKey::end},
    {"pgup", ConsoleKey::page_up},
    {"pgdn", ConsoleKey::page_down},
    {"insert", ConsoleKey::insert},
    {"delete", ConsoleKey::del},
    {"clear", ConsoleKey::clear},
    {"f1", ConsoleKey::f1},
    {"f2", ConsoleKey::f2},
    {"f3", ConsoleKey::f3},
    {"f4", ConsoleKey::f4},
    {"f5", ConsoleKey::f5},
    {"f6", ConsoleKey::f6},
    {"f7", ConsoleKey::f7},
    {"f8", ConsoleKey::f8},
    {"f9", ConsoleKey::f9},
    {"f10", ConsoleKey::f10},
    {"f11", ConsoleKey::f11},
    {"f12", ConsoleKey::f12},
    {"kp0", ConsoleKey::numpad0},
    {"kp1", ConsoleKey::numpad1},
    {"kp2", ConsoleKey::numpad2},
    {"kp3", ConsoleKey::numpad3},
    {"kp4", ConsoleKey::numpad4},
    {"kp5", ConsoleKey::numpad5},
    {"kp6", ConsoleKey::numpad6},
    {"kp7", ConsoleKey::numpad7},
    {"kp8", ConsoleKey::numpad8},
    {"kp9", ConsoleKey::numpad9},
};

std::string record_json(bool down, const KeyStroke& stroke) {
  return "{\"down\":" + std::string(down ? "true" : "false") +
         ",\"repeat\":1,\"vk\":" + std::to_string(stroke.virtual_key) +
         ",\"scan\":" + std::to_string(stroke.scan) + ",\"ch\":" + std::to_string(stroke.ch) +
         ",\"state\":" + std::to_string(stroke.state) + "}";
}

// The records of one case's steps, or why a step is not understood.
std::string key_case_records(const std::string& line) {
  std::uint32_t held = 0; // the modifier and lock bits as the keyboard has them
  std::vector<std::string> records;
  std::istringstream steps(line);
  for (std::string step; steps >> step;) {
    const auto press = [&](const KeyStroke& down, const KeyStroke& up) {
      records.push_back(record_json(true, down));
      records.push_back(record_json(false, up));
    };
    if (step == "numlock-on" || step == "numlock-off") {
      held = step == "numlock-on" ? held | KEYSTATE_NUM_LOCK : held & ~KEYSTATE_NUM_LOCK;
      continue;
    }
    if (step == "caps") {
      // Both records show the light as the press leaves it.
      press(us_named_stroke(ConsoleKey::caps_lock, held, true),
            us_named_stroke(ConsoleKey::caps_lock, held, false));
      held ^= KEYSTATE_CAPS_LOCK;
      continue;
    }
    if (step[0] == '+' || step[0] == '-') {
      const Modifier* found = nullptr;
      for (const Modifier& modifier : MODIFIERS) {
        if (step.substr(1) == modifier.name) {
          found = &modifier;
        }
      }
      if (found == nullptr) {
        return R"({"error": "unknown modifier )" + step + "\"}";
      }
      const bool down = step[0] == '+';
      if (down) {
        held |= found->bit;
      }
      records.push_back(record_json(down, us_named_stroke(found->key, held, down)));
      if (!down) {
        held &= ~found->bit;
      }
      continue;
    }
    const NamedKey* named = nullptr;
    for (const NamedKey& key : NAMED_KEYS) {
      if (step == key.name) {
        named = &key;
      }
    }
    if (named != nullptr) {
      press(us_named_stroke(named->key, held, true), us_named_stroke(named->key, held, false));
      continue;
    }
    KeyStroke stroke;
    if (step.size() != 1 || !us_char_stroke(static_cast<std::uint8_t>(step[0]), held, stroke)) {
      return R"({"error": "no key for )" + step + "\"}";
    }
    press(stroke, stroke);
  }
  std::string json = "[";
  for (const std::string& record : records) {
    json += (json.size() > 1 ? "," : "") + record;
  }
  return json + "]";
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "keys") {
    for (std::string line; std::getline(std::cin, line);) {
      print_line(key_case_records(line));
    }
    return 0;
  }
  const Script* script = argc > 2 ? find_script(argv[2]) : nullptr;
  if (script != nullptr && mode == "difficulty") {
    print_line(json_string(script->difficulty));
    return 0;
  }
  ConsoleCoord window{80, 25};
  if (argc > 3 && std::sscanf(argv[3], "%hdx%hd", &window.x, &window.y) != 2) {
    window = {0, 0};
  }
  if (script != nullptr && mode == "game" && window.x >= 1 && window.x <= 80 && window.y >= 1 &&
      window.y <= 25) {
    return plan_game(*script, window);
  }
  std::fputs("usage: web_game_oracle difficulty quit|catch|escape, web_game_oracle game "
             "quit|catch|escape [WxH], or web_game_oracle keys\n",
             stderr);
  return 2;
}
