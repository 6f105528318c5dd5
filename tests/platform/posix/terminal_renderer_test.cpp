// The renderer against libvterm: after every update the emulator's screen, cursor and
// cursor visibility must be the console's window.
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

#include "platform/posix/terminal_renderer.h"
#include "tests/platform/posix/game_screen.h"
#include "tests/platform/posix/sequence_lexer.h"
#include "tests/platform/posix/terminal_caps_sets.h"
#include "tests/platform/posix/vterm_oracle.h"

namespace {

// The output handle passed to every console call in this file.
constexpr ConsoleHandle OUT = MemoryConsole::OUTPUT_HANDLE;

// What the renderer may use on the terminals it meets, as their terminfo entries give it.
constexpr TerminalCaps XTERM = TERMINAL_CAPS_XTERM;
// The only set with synchronized output, so only it may bracket updates in mode 2026.
constexpr TerminalCaps XTERM_SYNC = [] {
  TerminalCaps caps = XTERM;
  caps.synchronized = true;
  return caps;
}();
constexpr TerminalCaps LINUX = XTERM;
// screen lacks erase_chars, so the renderer must blank cells some other way; the sequence check in
// render() fails the test if it sends that sequence anyway.
constexpr TerminalCaps SCREEN = [] {
  TerminalCaps caps = XTERM;
  caps.erase_chars = false;
  return caps;
}();
// tmux is screen to terminfo, but it repeats characters and shows so at start-up.
constexpr TerminalCaps TMUX = [] {
  TerminalCaps caps = SCREEN;
  caps.repeat = true;
  return caps;
}();
// The vt100 set here adds reverse index; the plain TERMINAL_CAPS_VT100 set stands for an unknown
// terminal.
constexpr TerminalCaps VT100 = [] {
  TerminalCaps caps = TERMINAL_CAPS_VT100;
  caps.reverse_index = true;
  return caps;
}();

struct NamedCaps {
  const char* name;
  TerminalCaps caps;
};
// Tests that loop over these sets run each scenario once per set.
// LongRandomSequencesOfConsoleOperations maps its run number onto them, running 8 sizes for each
// of the 6 sets.
constexpr NamedCaps CAPS_SETS[] = {{"xterm with synchronized output", XTERM_SYNC},
                                   {"tmux", TMUX},
                                   {"linux console", LINUX},
                                   {"screen and tmux", SCREEN},
                                   {"vt100", VT100},
                                   {"unknown terminal", TERMINAL_CAPS_VT100}};

// use() must come before any render, resize or matches call, because the three pointers are null
// until then. Each use() replaces all three objects, so one test can loop over many setups.
class TerminalRendererTest : public ::testing::Test {
protected:
  // A terminal of this size that already shows `shown` (bytes a shell left), and a
  // console of the same size whose cells are all unknown, as at start-up.
  void use(int width, int height, bool utf8 = true, const std::string& shown = "",
           const TerminalCaps& caps = XTERM_SYNC) {
    utf8_ = utf8;
    caps_ = caps;
    term_ = std::make_unique<VTermOracle>(width, height, utf8);
    // The shell's bytes go to the emulator before the renderer starts, so the cursor read next is
    // where that output left it.
    term_->feed(shown);
    console_ = std::make_unique<MemoryConsole>(static_cast<std::int16_t>(width),
                                               static_cast<std::int16_t>(height));
    // Unknown cells tell the renderer that the program has not written them, so it must leave what
    // the terminal shows there.
    console_->set_cells_unknown();
    renderer_ = std::make_unique<TerminalRenderer>(utf8, caps);
    const VTermPos at = term_->cursor();
    // The emulator reports column and row; the console coordinate takes them as x and y.
    renderer_->start(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                     {static_cast<std::int16_t>(at.col), static_cast<std::int16_t>(at.row)},
                     caps.repeat);
    // The renderer's start-up modes are applied to the emulator, so it is in the state the
    // renderer assumes.
    term_->feed(renderer_->enter_modes());
  }

  // One update, fed to the emulator; every sequence in it must be one the
  // capabilities allow.
  const std::string& render() {
    // The returned reference stays valid only until the next render, which clears and refills the
    // same string.
    bytes_.clear();
    renderer_->update(*console_, bytes_);
    // A disallowed sequence fails the test but is still fed, so the screen comparison that follows
    // also runs.
    EXPECT_TRUE(sequence_lexer::allowed(bytes_, caps_));
    term_->feed(bytes_);
    return bytes_;
  }

  // Console buffer, window, emulator and renderer all take the same size, with the window covering
  // the whole buffer.
  void resize(int width, int height) {
    console_->set_buffer_size(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    console_->set_window(
        {0, 0, static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(height - 1)});
    term_->resize(width, height);
    renderer_->resize(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
  }

  void play_game_screens(const TerminalCaps& caps);

  ::testing::AssertionResult matches() const {
    // Cursor visibility is compared only for terminals whose caps can show or hide the cursor.
    return matches_console(*term_, *console_, utf8_, caps_.cursor_visibility);
  }

  MemoryConsole& console() { return *console_; }
  VTermOracle& term() { return *term_; }
  TerminalRenderer& renderer() { return *renderer_; }

private:
  bool utf8_ = true;
  TerminalCaps caps_;
  std::unique_ptr<VTermOracle> term_;
  std::unique_ptr<MemoryConsole> console_;
  std::unique_ptr<TerminalRenderer> renderer_;
  std::string bytes_;
};

TEST_F(TerminalRendererTest, GameScreenThroughBoardTurnsFieldScrollsAndEnding) {
  using namespace game_screen;
  for (const NamedCaps& set : CAPS_SETS) {
    SCOPED_TRACE(set.name);
    play_game_screens(set.caps);
  }
}

// Seed 7 makes the game repeat exactly. Turns go one way for steps 0 to 3 of every 7 and the other
// way for 4 to 6. After every fifth turn the field scrolls and the dog moves down two rows,
// wrapping to row 5 once it would pass 19: row 18 goes to 5.
void TerminalRendererTest::play_game_screens(const TerminalCaps& caps) {
  using namespace game_screen;
  use(80, 25, true, "", caps);
  std::mt19937 random(7);
  Field field = new_field(random, 6);
  Markers markers;
  draw_board(console(), field, markers);
  render();
  ASSERT_TRUE(matches());
  for (int step = 0; step < 30; ++step) {
    SCOPED_TRACE("turn " + std::to_string(step));
    turn(console(), markers, step % 7 < 4 ? 1 : -1);
    render();
    ASSERT_TRUE(matches());
    if (step % 5 == 4) {
      scroll_field(field, random, 6);
      markers.dog_row = markers.dog_row + 2 > 19 ? 5 : markers.dog_row + 2;
      draw_board(console(), field, markers);
      render();
      ASSERT_TRUE(matches());
    }
  }
  // The dog escapes: it is drawn on row 1, then the ending lines scroll the window.
  erase_markers(console(), markers);
  markers.dog_row = 1;
  draw_markers(console(), markers);
  render();
  // The top row is captured before the ending lines scroll it out, to compare with the scrollback
  // afterwards.
  const std::string top_row = term().row_text(0, 80);
  locate(console(), 24, 1);
  print(console(), "The dog got away with it!\r\n");
  print(console(), "The teacher's gonna be mad!\r\n");
  print(console(), "? ");
  render();
  ASSERT_TRUE(matches());
  EXPECT_EQ(console().window_row(23), "The dog got away with it!");
  // The row scrolled off the top went into the terminal's scrollback.
  ASSERT_EQ(term().scrollback().size(), 1u);
  EXPECT_EQ(term().scrollback()[0], top_row);
}

TEST_F(TerminalRendererTest, LinesPrintedAtTheBottomScrollIntoTheScrollback) {
  use(20, 4);
  game_screen::clear(console());
  render();
  std::vector<std::string> scrolled_off;
  for (int line = 1; line <= 9; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    const std::string text = "line " + std::to_string(line);
    game_screen::print(console(), text + "\r\n");
    // Lines 1 to 3 fill the window; each one after that pushes the top line out.
    if (line >= 4) {
      std::string top = "line " + std::to_string(line - 3);
      scrolled_off.push_back(top + std::string(20 - top.size(), ' '));
    }
    render();
    ASSERT_TRUE(matches());
    EXPECT_EQ(term().scrollback(), scrolled_off);
  }
}

// 8 sizes times 6 caps sets makes 48 runs of 600 steps, each step doing 1 to 3 console operations
// followed by a render and a full comparison. The shell output leaves colours set and the cursor
// hidden, so the renderer cannot assume default attributes or a visible cursor.
TEST_F(TerminalRendererTest, LongRandomSequencesOfConsoleOperations) {
  struct Size {
    int width;
    int height;
    bool utf8;
  };
  const Size sizes[] = {{1, 1, true},  {1, 1, false}, {2, 3, true},   {13, 1, true},
                        {1, 9, false}, {7, 5, true},  {80, 25, true}, {33, 12, false}};
  for (int run = 0; run < static_cast<int>(std::size(sizes) * std::size(CAPS_SETS)); ++run) {
    const Size& size = sizes[static_cast<std::size_t>(run) % std::size(sizes)];
    const NamedCaps& set = CAPS_SETS[static_cast<std::size_t>(run) / std::size(sizes)];
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                 (size.utf8 ? " utf8 " : " ascii ") + set.name);
    use(size.width, size.height, size.utf8, "$ previous output\r\n\x1b[31;44m\x1b[?25l$ ",
        set.caps);
    // The seed depends only on the size, and pick never looks at the caps, so every caps set gets
    // the same operations for a given size.
    std::mt19937 random(static_cast<unsigned>(size.width * 31 + size.height));
    const auto pick = [&random](int limit) {
      return static_cast<int>(random() % static_cast<unsigned>(limit));
    };
    int width = size.width;
    int height = size.height;
    // coord reads width and height by reference, so after a resize it picks from the new size.
    const auto coord = [&] {
      return ConsoleCoord{static_cast<std::int16_t>(pick(width)),
                          static_cast<std::int16_t>(pick(height))};
    };
    const auto attribute = [&] {
      // Two times in three the attribute is 7; otherwise it is any 16-bit value, high bits
      // included.
      return static_cast<std::uint16_t>(pick(3) != 0 ? 7 : pick(0x10000));
    };
    const auto byte = [&] {
      const int kind = pick(4);
      // A quarter spaces, a quarter 'a' to 'c' (short alphabets make runs of repeated characters),
      // and half any byte at all.
      return static_cast<std::uint8_t>(kind == 0 ? ' ' : kind == 1 ? 'a' + pick(3) : pick(256));
    };
    for (int step = 0; step < 600; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int ops = 1 + pick(3);
      for (int op = 0; op < ops; ++op) {
        std::uint32_t written = 0;
        // Out of 12 outcomes: 3 write blocks, 2 move the cursor, and one each fills characters,
        // fills attributes, scrolls everything up, scrolls a random block, changes cursor
        // visibility, may resize, or sets the window.
        switch (pick(12)) {
        case 0:
        case 1:
        case 2: {
          const ConsoleCoord at = coord();
          const auto w = static_cast<std::int16_t>(1 + pick(width));
          // Blocks are at most 3 rows tall, so a write touches only a few rows even on the 25-row
          // window.
          const auto h = static_cast<std::int16_t>(1 + pick(std::min(height, 3)));
          std::vector<ConsoleCell> cells(static_cast<std::size_t>(w * h));
          const std::uint16_t attr = attribute();
          for (auto& cell : cells) {
            cell = {byte(), pick(8) == 0 ? attribute() : attr};
          }
          ConsoleRect region{at.x, at.y, static_cast<std::int16_t>(at.x + w - 1),
                             static_cast<std::int16_t>(at.y + h - 1)};
          console().write_output(OUT, cells.data(), {w, h}, {0, 0}, region);
          break;
        }
        case 3:
          console().fill_character(
              OUT, byte(), static_cast<std::uint32_t>(pick(width * height + 1)), coord(), written);
          break;
        case 4:
          console().fill_attribute(OUT, attribute(),
                                   static_cast<std::uint32_t>(pick(width * height + 1)), coord(),
                                   written);
          break;
        case 5: {
          // The scroll a print makes at the bottom: the whole buffer up one row.
          const ConsoleRect all{0, 1, static_cast<std::int16_t>(width - 1),
                                static_cast<std::int16_t>(height - 1)};
          console().scroll_buffer(OUT, all, nullptr, {0, 0}, {' ', attribute()});
          break;
        }
        case 6: {
          const ConsoleCoord a = coord();
          const ConsoleCoord b = coord();
          const ConsoleRect source{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                   std::max(a.y, b.y)};
          console().scroll_buffer(OUT, source, nullptr, coord(), {byte(), attribute()});
          break;
        }
        case 7:
        case 8:
          console().set_cursor_position(OUT, coord());
          break;
        case 9: {
          ConsoleCursorInfo info;
          info.visible = pick(3) != 0;
          console().set_cursor_info(OUT, info);
          break;
        }
        case 10:
          if (pick(4) == 0) {
            // A resize happens on a quarter of these picks. The new size is at least 1 and at most
            // 4 beyond the starting size in each direction.
            width = 1 + pick(size.width + 4);
            height = 1 + pick(size.height + 4);
            resize(width, height);
          }
          break;
        default:
          if (pick(3) == 0) {
            // A window smaller than the buffer: the terminal shows it from its corner.
            const ConsoleCoord a = coord();
            const ConsoleCoord b = coord();
            console().set_window(
                {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
          } else {
            console().set_window({0, 0, static_cast<std::int16_t>(width - 1),
                                  static_cast<std::int16_t>(height - 1)});
          }
          break;
        }
      }
      render();
      ASSERT_TRUE(matches());
    }
  }
}

TEST_F(TerminalRendererTest, CellsTheProgramHasNotWrittenKeepWhatTheTerminalShowed) {
  // The shell leaves three lines; the last, "$ ./chase", is 9 characters long.
  const std::string shown = "$ make\r\nbuilt 3 files\r\n$ ./chase";
  struct Case {
    const char* name;
    void (*act)(MemoryConsole&);
  };
  const Case cases[] = {
      {"a word in the middle",
       [](MemoryConsole& c) {
         const ConsoleCell cells[] = {{'H', 7}, {'i', 0x1E}};
         ConsoleRect region{4, 1, 5, 1};
         c.write_output(OUT, cells, {2, 1}, {0, 0}, region);
       }},
      {"a blank row between the shell's lines",
       [](MemoryConsole& c) {
         std::uint32_t written = 0;
         c.fill_character(OUT, ' ', 20, {0, 1}, written);
       }},
      {"blanks up to the end of the shell's last line",
       [](MemoryConsole& c) {
         std::uint32_t written = 0;
         c.fill_character(OUT, ' ', 11, {9, 2}, written);
       }},
      {"every cell blank but one",
       [](MemoryConsole& c) {
         // A 20 by 5 screen has 100 cells; 99 blanks from (1, 0) cover all of them except (0, 0).
         std::uint32_t written = 0;
         c.fill_character(OUT, ' ', 20 * 5 - 1, {1, 0}, written);
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    use(20, 5, true, shown);
    // A second emulator fed only the shell's bytes is the reference for the cells the program
    // never wrote.
    VTermOracle before(20, 5, true);
    before.feed(shown);
    test.act(console());
    console().set_cursor_info(OUT, ConsoleCursorInfo{25, false});
    render();
    ASSERT_TRUE(matches());
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 20; ++x) {
        // Written cells are already checked by matches(); only unknown cells must still hold the
        // shell's characters.
        if (console().cell_known(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))) {
          continue;
        }
        EXPECT_EQ(term().ch(x, y), before.ch(x, y)) << "cell (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(TerminalRendererTest, APromptEndingInTheLastColumnLeavesNoWrapPending) {
  // The prompt fills its row, so the terminal's cursor waits in the last column to
  // wrap: a character printed there would land at the start of the next row.
  const char* const prompt = "$ make\r\n~/games/chase main$ ";
  struct Case {
    const char* name;
    int width;
    const char* shown;
    ConsoleCoord at; // the first cell the program writes
  };
  const Case cases[] = {{"at the cursor's cell", 20, prompt, {19, 1}},
                        {"one cell left of it", 20, prompt, {18, 1}},
                        {"at the start of its row", 20, prompt, {0, 1}},
                        {"on the row below", 20, prompt, {5, 2}},
                        {"a terminal one column wide", 1, "\r\n$", {0, 1}}};
  for (const NamedCaps& set : CAPS_SETS) {
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(set.name) + ", " + test.name);
      use(test.width, 5, true, test.shown, set.caps);
      // Checks that the shown bytes did leave the cursor in the last column before anything is
      // written.
      ASSERT_EQ(term().cursor().col, test.width - 1);
      const ConsoleCell cells[] = {{'#', 0x1E}};
      ConsoleRect region{test.at.x, test.at.y, test.at.x, test.at.y};
      ASSERT_TRUE(console().write_output(OUT, cells, {1, 1}, {0, 0}, region));
      // Writing one cell and then moving the cursor makes the renderer position itself explicitly,
      // with the wrap state possibly still pending.
      console().set_cursor_position(OUT, test.at);
      render();
      EXPECT_TRUE(matches());
    }
  }
}

TEST_F(TerminalRendererTest, AScrollCarriesTheShellsLinesUpIntoTheScrollback) {
  // The prompt is answered on the bottom row, so its line end scrolls the whole
  // window: the shell's lines above must move up, not be blanked.
  const std::string shown = "$ make\r\nbuilt 3 files\r\n$ ls\r\nREADME\r\n";
  // Four shell lines fill rows 0 to 3 of the 5, and the cursor starts row 4.
  use(20, 5, true, shown);
  const ConsoleCell cells[] = {{'5', 7}};
  ConsoleRect region{0, 4, 0, 4};
  ASSERT_TRUE(console().write_output(OUT, cells, {1, 1}, {0, 0}, region));
  render();
  // Rows 1 to 4 move up to row 0, scrolling the whole window the way a line end on the bottom row
  // does; "5" ends on row 3.
  ASSERT_TRUE(console().scroll_buffer(OUT, {0, 1, 19, 4}, nullptr, {0, 0}, {' ', 7}));
  console().set_cursor_position(OUT, {0, 4});
  render();
  ASSERT_TRUE(matches());
  EXPECT_EQ(term().row_text(0, 20), "built 3 files       ");
  EXPECT_EQ(term().row_text(1, 20), "$ ls                ");
  EXPECT_EQ(term().row_text(2, 20), "README              ");
  EXPECT_EQ(term().row_text(3, 20), "5                   ");
  ASSERT_FALSE(term().scrollback().empty());
  EXPECT_EQ(term().scrollback().back().substr(0, 6), "$ make");
}

TEST_F(TerminalRendererTest, ResizeAndLostContentsRepaintEveryKnownCell) {
  struct Case {
    const char* name;
    int width;
    int height;
    bool lose_contents; // the terminal forgot what it showed (a suspend and resume)
  };
  const Case cases[] = {{"smaller", 30, 10, false},
                        {"larger", 100, 40, false},
                        {"contents lost", 80, 25, true},
                        {"one cell", 1, 1, false}};
  // Each case starts from the same 80 by 25 board drawn with seed 3.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    use(80, 25);
    std::mt19937 random(3);
    game_screen::draw_board(console(), game_screen::new_field(random, 4), {});
    render();
    if (test.lose_contents) {
      term().feed("\x1b"
                  "c"); // full reset: blank screen, default modes
      // The reset also cleared the renderer's modes, so they are sent again before invalidate
      // marks the renderer's picture of the terminal as stale.
      term().feed(renderer().enter_modes());
      renderer().invalidate();
    } else {
      resize(test.width, test.height);
    }
    render();
    EXPECT_TRUE(matches());
    // Nothing changed since: the next update has nothing to send.
    EXPECT_EQ(render(), "");
  }
}

// Only a large update on a terminal with synchronized output is wrapped in the mode 2026 set and
// reset pair; one word stays unwrapped.
TEST_F(TerminalRendererTest, LargeUpdatesGoInsideSynchronizedUpdate) {
  struct Case {
    const char* name;
    int rows_of_text;
    TerminalCaps caps;
    bool synchronized;
  };
  const Case cases[] = {{"one word", 0, XTERM_SYNC, false},
                        {"a full screen of text", 25, XTERM_SYNC, true},
                        {"a full screen on a terminal without it", 25, XTERM, false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    use(80, 25, true, "", test.caps);
    game_screen::clear(console());
    render();
    game_screen::print(console(), "word");
    for (int row = 1; row <= test.rows_of_text; ++row) {
      std::string text;
      for (int x = 0; x < 80; ++x) {
        // Characters cycle through the 90 printable ones from '!' to 'z', and a step of 7 makes
        // neighbours differ, so no row is blank or a single repeated run.
        text += static_cast<char>('!' + (x * 7 + row * 3) % 90);
      }
      game_screen::locate(console(), row, 1);
      game_screen::print(console(), text);
    }
    const std::string& bytes = render();
    EXPECT_TRUE(matches());
    // The whole update must sit inside the pair, so the bytes both begin with the set sequence and
    // end with the reset.
    EXPECT_EQ(bytes.starts_with("\x1b[?2026h"), test.synchronized);
    EXPECT_EQ(bytes.ends_with("\x1b[?2026l"), test.synchronized);
  }
}

} // namespace
