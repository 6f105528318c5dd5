/*
 * Tests how the terminal output code builds its escape sequences. The first group checks exact
 * bytes: term_append_move picks the shortest form from what is known of the cursor,
 * term_csi_length matches what term_append_csi writes, and term_append_pen emits only the colours
 * that changed. The second group feeds the output to a libvterm emulator through VTermOracle. It
 * checks that every move lands on its target using only sequences the capability set permits, and
 * that every pen change shows the right colours.
 */
#include <gtest/gtest.h>
#include <string>

#include "platform/posix/terminal_sequences.h"
#include "tests/platform/posix/sequence_lexer.h"
#include "tests/platform/posix/terminal_caps_sets.h"
#include "tests/platform/posix/vterm_oracle.h"

namespace {

// The xterm capability set, used wherever the test expects exact bytes.
constexpr TerminalCaps FULL = TERMINAL_CAPS_XTERM;

TEST(TerminalSequencesTest, MovesTakeTheShortestForm) {
  // A coordinate of -1 in from means that axis of the cursor is unknown. With both unknown, only
  // an absolute CUP ("\x1b[row;colH", 1-based, with defaults dropped) can be used. With one
  // unknown, only the axis that is changing can move relatively.
  const struct {
    TermCursor from;
    int x;
    int y;
    const char* bytes;
  } cases[] = {
      {{5, 5}, 5, 5, ""},
      {{-1, -1}, 0, 0, "\x1b[H"},
      {{-1, -1}, 0, 21, "\x1b[22H"},
      {{-1, -1}, 9, 0, "\x1b[1;10H"},
      {{-1, -1}, 19, 20, "\x1b[21;20H"},
      {{30, 20}, 0, 21, "\n\r"},          // the game's newline after a marker
      {{30, 11}, 10, 13, "\n\n\x1b[11G"}, // the next barrier row
      {{6, 4}, 5, 4, "\b"},
      {{6, 4}, 9, 4, "\x1b[3C"},
      {{6, 4}, 6, 3, "\x1bM"},
      {{6, 4}, 6, 9, "\x1b[5B"},
      {{-1, 4}, 0, 4, "\r"},
      {{-1, 4}, 7, 4, "\x1b[8G"},
      {{6, -1}, 6, 12, "\x1b[13d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string out;
    term_append_move(out, c.from, c.x, c.y, FULL);
    EXPECT_EQ(out, c.bytes);
  }
}

// The renderer weighs a sequence by its length before writing it: the two must agree.
TEST(TerminalSequencesTest, CsiLengthIsWhatIsWritten) {
  // Each pair (9/10, 99/100, 999/1000) crosses a change in digit count, where a wrong length
  // estimate would show. 0 is checked as the smallest value and 32767 as the int16 maximum.
  for (const int n : {0, 1, 2, 9, 10, 99, 100, 999, 1000, 32767}) {
    SCOPED_TRACE(n);
    std::string out;
    term_append_csi(out, n, 'C');
    EXPECT_EQ(term_csi_length(n), static_cast<int>(out.size()));
  }
}

// Declared ahead so the test that calls it can come first.
void every_move_lands(const TerminalCaps& caps);

// From every cell, with its column or row known or not, to every cell: the emulator's
// cursor lands on the target, by sequences the terminal has.
TEST(TerminalSequencesTest, EveryMoveLandsOnItsTarget) {
  // The trace labels the two capability sets by their row_address flag.
  for (const TerminalCaps& caps : {FULL, TERMINAL_CAPS_VT100}) {
    SCOPED_TRACE(caps.row_address ? "full" : "vt100");
    every_move_lands(caps);
  }
}

// For a 12x6 screen this runs 72 starting cells × 4 knowledge states × 72 targets, which is 20736
// moves per capability set, all on one emulator.
void every_move_lands(const TerminalCaps& caps) {
  constexpr int WIDTH = 12;
  constexpr int HEIGHT = 6;
  VTermOracle term(WIDTH, HEIGHT, true);
  // Resets auto-wrap mode (DECAWM) in the emulator before any move is fed.
  term.feed("\x1b[?7l");
  for (int fy = 0; fy < HEIGHT; ++fy) {
    for (int fx = 0; fx < WIDTH; ++fx) {
      for (int known = 0; known < 4; ++known) {
        // Bit 0 of known reveals the column and bit 1 reveals the row. For example, known 2 gives
        // {-1, fy}: the row is known but the column is not.
        const TermCursor from{(known & 1) ? fx : -1, (known & 2) ? fy : -1};
        for (int y = 0; y < HEIGHT; ++y) {
          for (int x = 0; x < WIDTH; ++x) {
            std::string place;
            // The emulator cursor is first put at (fx, fy) with a move from a default cursor. This
            // way each trial starts from the stated cell, whatever the previous target was.
            term_append_move(place, {}, fx, fy, caps);
            term.feed(place);
            std::string out;
            term_append_move(out, from, x, y, caps);
            // The lexer rejects any sequence the capability set does not offer, so VT100 output
            // cannot rely on xterm-only addressing.
            ASSERT_TRUE(sequence_lexer::allowed(out, caps));
            term.feed(out);
            const VTermPos at = term.cursor();
            ASSERT_TRUE(at.col == x && at.row == y)
                << "from (" << fx << ", " << fy << ") knowing " << known << " to (" << x << ", "
                << y << ") landed on (" << at.col << ", " << at.row << ")";
          }
        }
      }
    }
  }
}

// from is an int so that it can hold TERM_PEN_UNKNOWN. Worked case 0x07 to 0x1E: foreground 0xE
// maps through the ANSI bit order to 3, and bright adds 90, giving 93. Background 1 maps to 4,
// giving 44. From 0x1E to 0xCE only the background differs: 0xC maps to 9, which is bright, so the
// result is 101. From an unknown pen to 0x4F a leading 0 resets everything first, then 97 and 41
// follow.
TEST(TerminalSequencesTest, PenChangesOnlyWhatDiffers) {
  const struct {
    int from;
    std::uint8_t to;
    const char* bytes;
  } cases[] = {
      {0x07, 0x07, ""},
      {0x1E, 0x07, "\x1b[m"},
      {TERM_PEN_UNKNOWN, 0x07, "\x1b[m"},
      {0x07, 0x1E, "\x1b[93;44m"},
      {0x07, 0x70, "\x1b[30;47m"},
      {0x1E, 0x1C, "\x1b[91m"},
      {0x1E, 0xCE, "\x1b[101m"},
      {0x17, 0x71, "\x1b[34;47m"},
      {TERM_PEN_UNKNOWN, 0x4F, "\x1b[0;97;41m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string out;
    term_append_pen(out, c.from, c.to);
    EXPECT_EQ(out, c.bytes);
  }
}

// from steps by 17 starting at TERM_PEN_UNKNOWN. Each step moves the pen from an intermediate pen
// to all 256 targets on the same emulator, so earlier state carries over between trials.
TEST(TerminalSequencesTest, EveryPenShowsItsColours) {
  VTermOracle term(2, 1, true);
  for (int from = TERM_PEN_UNKNOWN; from < 256; from += 17) {
    for (int to = 0; to < 256; ++to) {
      // Homes the cursor so that the 'x' always lands in cell (0, 0), which is the cell checked.
      std::string out = "\x1b[H";
      // When from is negative, pen 0x4F is set first from an unknown pen and then used as the
      // starting pen.
      term_append_pen(out, TERM_PEN_UNKNOWN, static_cast<std::uint8_t>(from < 0 ? 0x4F : from));
      term_append_pen(out, from < 0 ? 0x4F : from, static_cast<std::uint8_t>(to));
      out += 'x';
      term.feed(out);
      ASSERT_TRUE(colours_match(term.cell(0, 0), static_cast<std::uint16_t>(to)))
          << "from 0x" << std::hex << from << " to 0x" << to;
    }
  }
}

} // namespace
