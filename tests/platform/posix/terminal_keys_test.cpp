// The terminal key decoder, fed bytes and elapsed time as a terminal would send them.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/posix/terminal_keys.h"

namespace {

// The decoder's Ctrl and Alt come out as the left-hand flags, so expected records use these short
// aliases to keep each press on one line.
constexpr std::uint32_t SHIFT = KEYSTATE_SHIFT;
constexpr std::uint32_t CTRL = KEYSTATE_LEFT_CTRL;
constexpr std::uint32_t ALT = KEYSTATE_LEFT_ALT;
// In the expected records, ENH goes with the cursor-block and editing keys. Function keys and
// keypad 5 carry no ENH.
constexpr std::uint32_t ENH = KEYSTATE_ENHANCED;

// Renders one key record as a line of text, so a failed EXPECT_EQ shows which field differs. With
// every field at its maximum the line is about 61 characters, inside the 96-byte buffer; snprintf
// would truncate rather than overrun if it grew.
std::string describe(const InputRecord& r) {
  char text[96];
  std::snprintf(text, sizeof text, "%s vk=%02X scan=%02X ch=%02X state=%04X repeat=%u",
                r.key.key_down ? "down" : "up", r.key.virtual_key, r.key.virtual_scan,
                r.key.ascii_char, r.key.control_state, r.key.repeat_count);
  return text;
}

// Keeps one line per record. A record that is not a key event becomes a placeholder line, so any
// stray event the decoder emits makes the comparison fail visibly instead of being skipped.
std::vector<std::string> describe(const std::vector<InputRecord>& records) {
  std::vector<std::string> lines;
  lines.reserve(records.size());
  for (const InputRecord& r : records) {
    lines.push_back(r.event_type == EVENT_KEY ? describe(r) : "not a key record");
  }
  return lines;
}

// One key press as a console delivers it: a key-down and a key-up record.
struct Press {
  std::uint16_t vk;
  std::uint16_t scan;
  std::uint8_t ch;
  std::uint32_t state;
};

// Builds the expected output. Each Press becomes a key-down record followed by its key-up, both
// with a repeat count of 1, and then goes through the same describe() the decoder's records go
// through, so the two lists compare line for line.
std::vector<std::string> presses(std::initializer_list<Press> keys) {
  std::vector<InputRecord> records;
  for (const Press& p : keys) {
    InputRecord r;
    r.event_type = EVENT_KEY;
    r.key = {true, 1, p.vk, p.scan, p.ch, p.state};
    records.push_back(r);
    // The same record is reused, so the key-up carries the same character and modifier state as
    // the key-down; only key_down differs.
    r.key.key_down = false;
    records.push_back(r);
  }
  return describe(records);
}

// key_x is the marker typed after sequences that carry no key: seeing its press proves the decoder
// dropped the junk and is back to decoding plain bytes.
const Press key_x{'X', 0x2D, 'x', 0};
const Press up{0x26, 0x48, 0, ENH};
const Press f1{0x70, 0x3B, 0, 0};
const Press escape{0x1B, 0x01, 27, 0};

// utf8 selects how the decoder reads bytes above 0x7F. When it is false, each byte is taken as it
// stands and becomes one character, as in the "bytes as they are" case.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
  bool utf8 = true;
};

std::vector<Case> key_cases() {
  // Two tests share this table, so each case is checked both when read whole and when split into
  // reads. Many cases end in "x" so the key_x press shows nothing was left held. The "decided by
  // silence" cases, such as ESC [ alone, only become Alt+key once the timeout passes with no
  // further byte.
  return {
      // Characters and the keys that type them.
      {"letter", "g", presses({{'G', 0x22, 'g', 0}})},
      {"capital letter", "G", presses({{'G', 0x22, 'G', SHIFT}})},
      {"digit", "5", presses({{'5', 0x06, '5', 0}})},
      {"shifted digit", "%", presses({{'5', 0x06, '%', SHIFT}})},
      {"punctuation", "-/", presses({{0xBD, 0x0C, '-', 0}, {0xBF, 0x35, '/', 0}})},
      {"shifted punctuation", "_?\"",
       presses({{0xBD, 0x0C, '_', SHIFT}, {0xBF, 0x35, '?', SHIFT}, {0xDE, 0x28, '"', SHIFT}})},
      {"space", " ", presses({{0x20, 0x39, ' ', 0}})},
      {"Ctrl+G", "\x07", presses({{'G', 0x22, 7, CTRL}})},
      {"Ctrl+C", "\x03", presses({{'C', 0x2E, 3, CTRL}})},
      {"Ctrl+Z", "\x1a", presses({{'Z', 0x2C, 0x1A, CTRL}})},
      {"Ctrl+backslash", "\x1c", presses({{0xDC, 0x2B, 0x1C, CTRL}})},
      {"Ctrl+@", std::string(1, '\0'), presses({{'2', 0x03, 0, CTRL}})},
      {"Ctrl+] and Ctrl+^ and Ctrl+_", "\x1d\x1e\x1f",
       presses({{0xDD, 0x1B, 0x1D, CTRL},
                {'6', 0x07, 0x1E, CTRL | SHIFT},
                {0xBD, 0x0C, 0x1F, CTRL | SHIFT}})},
      {"Enter", "\r", presses({{0x0D, 0x1C, 13, 0}})},
      {"line feed is Ctrl+J", "\n", presses({{'J', 0x24, 10, CTRL}})},
      {"Tab", "\t", presses({{0x09, 0x0F, 9, 0}})},
      {"Shift+Tab", "\x1b[Z", presses({{0x09, 0x0F, 9, SHIFT}})},
      {"Backspace as DEL", "\x7f", presses({{0x08, 0x0E, 8, 0}})},
      {"Backspace as BS", "\x08", presses({{0x08, 0x0E, 8, 0}})},
      // Escape and Alt.
      {"lone Escape", "\x1b", presses({escape})},
      {"Alt+letter", "\x1bg", presses({{'G', 0x22, 'g', ALT}})},
      {"Alt+Backspace", "\x1b\x7f", presses({{0x08, 0x0E, 8, ALT}})},
      {"Alt+Escape", "\x1b\x1b", presses({{0x1B, 0x01, 27, ALT}})},
      {"Alt+[ decided by silence", "\x1b[", presses({{0xDB, 0x1A, '[', ALT}})},
      {"Alt+O decided by silence", "\x1bO", presses({{'O', 0x18, 'O', SHIFT | ALT}})},
      {"Alt+P decided by silence", "\x1bP", presses({{'P', 0x19, 'P', SHIFT | ALT}})},
      // The cursor block in its many forms.
      {"Up, CSI", "\x1b[A", presses({up})},
      {"Up, SS3", "\x1bOA", presses({up})},
      {"Ctrl+Up", "\x1b[1;5A", presses({{0x26, 0x48, 0, ENH | CTRL}})},
      {"Alt+Up", "\x1b[1;3A", presses({{0x26, 0x48, 0, ENH | ALT}})},
      {"Shift+Left", "\x1b[1;2D", presses({{0x25, 0x4B, 0, ENH | SHIFT}})},
      {"Ctrl+Shift+Right", "\x1b[1;6C", presses({{0x27, 0x4D, 0, ENH | CTRL | SHIFT}})},
      {"Meta counts as Alt", "\x1b[1;9B", presses({{0x28, 0x50, 0, ENH | ALT}})},
      {"Alt+Up, rxvt", "\x1b\x1b[A", presses({{0x26, 0x48, 0, ENH | ALT}})},
      {"Shift+Up, rxvt", "\x1b[a", presses({{0x26, 0x48, 0, ENH | SHIFT}})},
      {"Ctrl+Down, rxvt", "\x1bOb", presses({{0x28, 0x50, 0, ENH | CTRL}})},
      {"Home and End, xterm", "\x1b[H\x1b[F",
       presses({{0x24, 0x47, 0, ENH}, {0x23, 0x4F, 0, ENH}})},
      {"Home and End, SS3", "\x1bOH\x1bOF", presses({{0x24, 0x47, 0, ENH}, {0x23, 0x4F, 0, ENH}})},
      {"Home and End, linux and tmux", "\x1b[1~\x1b[4~",
       presses({{0x24, 0x47, 0, ENH}, {0x23, 0x4F, 0, ENH}})},
      {"Home and End, rxvt", "\x1b[7~\x1b[8~",
       presses({{0x24, 0x47, 0, ENH}, {0x23, 0x4F, 0, ENH}})},
      {"Insert and Delete", "\x1b[2~\x1b[3~",
       presses({{0x2D, 0x52, 0, ENH}, {0x2E, 0x53, 0, ENH}})},
      {"Page Up and Page Down", "\x1b[5~\x1b[6~",
       presses({{0x21, 0x49, 0, ENH}, {0x22, 0x51, 0, ENH}})},
      {"Ctrl+Delete", "\x1b[3;5~", presses({{0x2E, 0x53, 0, ENH | CTRL}})},
      {"Shift+Insert, rxvt", "\x1b[2$", presses({{0x2D, 0x52, 0, ENH | SHIFT}})},
      {"Ctrl+Page Up, rxvt", "\x1b[5^", presses({{0x21, 0x49, 0, ENH | CTRL}})},
      {"Ctrl+Shift+End, rxvt", "\x1b[8@", presses({{0x23, 0x4F, 0, ENH | CTRL | SHIFT}})},
      {"keypad 5", "\x1b[E", presses({{0x0C, 0x4C, 0, 0}})},
      // Function keys.
      {"F1, SS3", "\x1bOP", presses({f1})},
      {"F1, rxvt", "\x1b[11~", presses({f1})},
      {"F1 and F5, linux console", "\x1b[[A\x1b[[E", presses({f1, {0x74, 0x3F, 0, 0}})},
      {"F4, CSI", "\x1b[S", presses({{0x73, 0x3E, 0, 0}})},
      {"F5 to F10", "\x1b[15~\x1b[17~\x1b[21~",
       presses({{0x74, 0x3F, 0, 0}, {0x75, 0x40, 0, 0}, {0x79, 0x44, 0, 0}})},
      {"F11 and F12", "\x1b[23~\x1b[24~", presses({{0x7A, 0x57, 0, 0}, {0x7B, 0x58, 0, 0}})},
      {"Shift+F1", "\x1b[1;2P", presses({{0x70, 0x3B, 0, SHIFT}})},
      {"Ctrl+F1", "\x1b[1;5P", presses({{0x70, 0x3B, 0, CTRL}})},
      {"Alt+F1", "\x1b[1;3P", presses({{0x70, 0x3B, 0, ALT}})},
      {"Ctrl+F1, old xterm", "\x1bO5P", presses({{0x70, 0x3B, 0, CTRL}})},
      {"Ctrl+F3 is not a cursor report", "\x1b[1;5R", presses({{0x72, 0x3D, 0, CTRL}})},
      {"Ctrl+F12", "\x1b[24;5~", presses({{0x7B, 0x58, 0, CTRL}})},
      // Characters beyond ASCII.
      {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x91",
       presses({{0, 0, 0x82, 0}, {0, 0, 0xB0, 0}})},
      {"Alt with a UTF-8 character", "\x1b\xc3\xa9", presses({{0, 0, 0x82, ALT}})},
      {"no code page 437 glyph, no key",
       "\xe4\xb8\xad"
       "x",
       presses({key_x})},
      {"bytes as they are without UTF-8", "\xe9\x82", presses({{0, 0, 0xE9, 0}, {0, 0, 0x82, 0}}),
       false},
      {"stray continuation byte", "\x80x", presses({key_x})},
      {"lead byte cut short", "\xc3x", presses({key_x})},
      {"three-byte character cut short", "\xe2\x96x", presses({key_x})},
      {"overlong form", "\xc0\xaf\xe0\x80\xafx", presses({key_x})},
      {"surrogate", "\xed\xa0\x80x", presses({key_x})},
      {"beyond Unicode", "\xf5\x80\x80\x80\xf4\x90\x80\x80x", presses({key_x})},
      // Sequences that carry no key, and the keys after them.
      {"bracketed paste", "\x1b[200~a\rb\x1b[201~",
       presses({{'A', 0x1E, 'a', 0}, {0x0D, 0x1C, 13, 0}, {'B', 0x30, 'b', 0}})},
      {"device attributes reply", "\x1b[?1;2cx", presses({key_x})},
      {"mouse report", "\x1b[<0;10;5Mx", presses({key_x})},
      {"focus event", "\x1b[Ix", presses({key_x})},
      {"unknown tilde key", "\x1b[99~x", presses({key_x})},
      {"unknown SS3 key", "\x1bOzx", presses({key_x})},
      {"sub-parameters", "\x1b[1:5Ax", presses({key_x})},
      {"too many parameters", "\x1b[1;1;1;1;1;1;1;1;1Ax", presses({key_x})},
      {"overlong parameters", "\x1b[" + std::string(100, '1') + "Ax", presses({key_x})},
      {"huge parameter", "\x1b[99999999999999999999~x", presses({key_x})},
      {"OSC ended by BEL", "\x1b]0;title\x07x", presses({key_x})},
      {"DCS ended by ST", "\x1bP1$r0m\x1b\\x", presses({key_x})},
      {"APC, PM, SOS", "\x1b_a\x07\x1b^b\x07\x1bXc\x07x", presses({key_x})},
      {"unterminated string, then a key sequence", "\x1b]2;abc\x1b[A", presses({up})},
      {"sequence broken by a control byte", "\x1b[1;\x03", presses({{'C', 0x2E, 3, CTRL}})},
      {"sequence broken by a new sequence", "\x1b[12\x1b[A", presses({up})},
      {"linux sequence broken", "\x1b[[zx", presses({key_x})},
  };
}

// Feeds every byte in one read, then a full timeout of silence. The silence resolves anything
// still held: without it, "lone Escape" and the "decided by silence" cases would produce no
// records.
std::vector<std::string> decode_whole(const Case& c) {
  TerminalKeyDecoder decoder(c.utf8);
  DecodedInput out;
  decoder.feed(c.bytes, out);
  decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS, out);
  return describe(out.records);
}

// SCOPED_TRACE labels any failure with the case name, so one table-driven test still points at the
// failing case.
TEST(TerminalKeyDecoder, DecodesEachFamilyOfKeys) {
  for (const Case& c : key_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_whole(c), c.expected);
  }
}

// The bytes of a key may arrive in any number of reads, up to the timeout apart.
TEST(TerminalKeyDecoder, SplittingTheBytesChangesNothing) {
  for (const Case& c : key_cases()) {
    SCOPED_TRACE(c.name);
    {
      TerminalKeyDecoder decoder(c.utf8);
      DecodedInput out;
      // After each byte the decoder gets one millisecond less than the timeout. This passes only
      // if every byte restarts the timer: if silence added up across bytes, a held ESC would be
      // decided as Escape part way through a sequence.
      for (const char byte : c.bytes) {
        decoder.feed(std::string_view(&byte, 1), out);
        decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS - 1, out);
      }
      // The final full timeout resolves whatever the last byte left held, as in decode_whole.
      decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS, out);
      EXPECT_EQ(describe(out.records), c.expected) << "fed byte by byte";
    }
    // Long inputs skip the single-cut pass. "overlong parameters" is 104 bytes and is checked byte
    // by byte only.
    if (c.bytes.size() > 64) {
      continue;
    }
    // Every single cut point, from after the first byte to before the last, giving two reads with
    // just-under-timeout silence between them.
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      TerminalKeyDecoder decoder(c.utf8);
      DecodedInput out;
      decoder.feed(std::string_view(c.bytes).substr(0, split), out);
      decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS - 1, out);
      decoder.feed(std::string_view(c.bytes).substr(split), out);
      decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS, out);
      EXPECT_EQ(describe(out.records), c.expected) << "split after byte " << split;
    }
  }
}

// Steps: bytes to feed, or (when bytes is empty) milliseconds of silence.
struct Step {
  // An empty bytes string marks a silence step, so no step both feeds bytes and waits.
  std::string bytes;
  std::uint32_t silence_ms = 0;
};

// The cases pin the timeout at 50 ms: 49 ms leaves ESC held, while 50 or more decides it. Silence
// given in several elapse calls adds up (30 + 20), and any new byte starts the count again (40,
// byte, 40).
TEST(TerminalKeyDecoder, EscapeIsDecidedBySilenceAlone) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"just under the timeout", {{"\x1b"}, {"", 49}}, {}},
      {"at the timeout", {{"\x1b"}, {"", 50}}, presses({escape})},
      {"just over the timeout", {{"\x1b"}, {"", 51}}, presses({escape})},
      {"silence adds up", {{"\x1b"}, {"", 30}, {"", 20}}, presses({escape})},
      {"a late byte after silence just under",
       {{"\x1b"}, {"", 30}, {"", 19}, {"[A"}},
       presses({up})},
      {"each byte restarts the timer", {{"\x1b"}, {"", 40}, {"["}, {"", 40}, {"A"}}, presses({up})},
      {"Escape, then the rest as characters",
       {{"\x1b"}, {"", 51}, {"x"}},
       presses({escape, key_x})},
      {"a sequence cut short is dropped", {{"\x1b[1;"}, {"", 51}, {"x"}}, presses({key_x})},
      {"an unterminated string ends in silence",
       {{"\x1b]0;ti"}, {"", 51}, {"x"}},
       presses({key_x})},
      {"ESC inside an unterminated string", {{"\x1b]0;ti\x1b"}, {"", 51}}, presses({escape})},
  };
  // Steps run in order with no closing elapse, so the expected list is exactly what the steps
  // themselves decided. In "just under the timeout" the ESC is still held at the end, so nothing
  // comes out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalKeyDecoder decoder(true);
    DecodedInput out;
    for (const Step& step : c.steps) {
      if (step.bytes.empty()) {
        decoder.elapse(step.silence_ms, out);
      } else {
        decoder.feed(step.bytes, out);
      }
    }
    EXPECT_EQ(describe(out.records), c.expected);
  }
}

// timeout_ms is -1 when nothing is held. Otherwise it is the time left before the held bytes are
// decided: 50 after "\x1b[1", 30 after 20 ms of silence, and back to 50 once ";" arrives. A
// finished sequence returns it to -1.
TEST(TerminalKeyDecoder, TellsHowLongItsHeldBytesMayWait) {
  TerminalKeyDecoder decoder(true);
  DecodedInput out;
  EXPECT_EQ(decoder.timeout_ms(), -1);
  decoder.feed("\x1b[1", out);
  EXPECT_EQ(decoder.timeout_ms(), 50);
  decoder.elapse(20, out);
  EXPECT_EQ(decoder.timeout_ms(), 30);
  decoder.feed(";", out);
  EXPECT_EQ(decoder.timeout_ms(), 50);
  decoder.feed("5A", out);
  EXPECT_EQ(decoder.timeout_ms(), -1);
  // A character cut short waits for its next byte without a timeout.
  decoder.feed("\xc3", out);
  // A UTF-8 lead byte without its continuation does not start the escape timer, so silence alone
  // never decides it.
  EXPECT_EQ(decoder.timeout_ms(), -1);
}

TEST(TerminalKeyDecoder, CursorReportAmidTypedKeys) {
  TerminalKeyDecoder decoder(true);
  DecodedInput out;
  // The query has to be armed before its reply arrives. The reply here is cut inside its second
  // number across two reads, and it still yields row 12, column 40, with the typed "a" before it
  // and "x" after it kept as keys.
  decoder.expect_cursor_report();
  decoder.feed("a\x1b[12;4", out);
  decoder.feed("0Rx", out);
  EXPECT_EQ(describe(out.records), presses({{'A', 0x1E, 'a', 0}, key_x}));
  EXPECT_EQ(out.cursor_reports, (std::vector<CursorReport>{{12, 40}}));
  // Only the one reply was asked for: the same bytes again are Ctrl+F3 (a modifier
  // of 5) ...
  out = {};
  decoder.feed("\x1b[1;5R", out);
  EXPECT_EQ(describe(out.records), presses({{0x72, 0x3D, 0, CTRL}}));
  EXPECT_TRUE(out.cursor_reports.empty());
}

// Calls read with every way of cutting the bytes into reads when there are few of
// them (2 to the power of size - 1 ways); for long ones, whole, byte by byte, in reads
// of a few fixed sizes, and with one cut at each of the first and last 16 places.
template <typename Read>
void for_each_split(const std::string& bytes, Read read) {
  // For n of 12 or less, bit i-1 of cuts set means a cut after byte i. For "abc", cuts runs from 0
  // to 3, and cuts 2 (binary 10) gives "ab" and "c". An empty string runs once with no parts.
  const std::size_t n = bytes.size();
  if (n <= 12) {
    for (std::uint32_t cuts = 0; cuts < (1u << (n > 0 ? n - 1 : 0)); ++cuts) {
      std::vector<std::string_view> parts;
      std::size_t from = 0;
      for (std::size_t i = 1; i <= n; ++i) {
        if (i == n || (cuts & (1u << (i - 1))) != 0) {
          parts.push_back(std::string_view(bytes).substr(from, i - from));
          from = i;
        }
      }
      read(parts);
    }
    return;
  }
  // Reads of fixed sizes: the whole string, 1, 3, 7 and 4096 bytes. substr clamps the last read to
  // whatever bytes remain.
  for (const std::size_t size :
       {n, std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0; from < n; from += size) {
      parts.push_back(std::string_view(bytes).substr(from, size));
    }
    read(parts);
  }
  // k < n keeps each cut inside the string. For short strings the cuts at k and n - k can repeat,
  // which only costs a second identical run.
  for (std::size_t k = 1; k <= 16 && k < n; ++k) {
    for (const std::size_t cut : {k, n - k}) {
      read(std::vector<std::string_view>{std::string_view(bytes).substr(0, cut),
                                         std::string_view(bytes).substr(cut)});
    }
  }
}

// What terminals send besides keys: control strings of any length, mouse reports in
// every form, replies nobody asked for. None of it is a key, however it is split, and
// the key after it comes through.
TEST(TerminalKeyDecoder, OnlyKeyPressesBecomeKeys) {
  // Twelve KiB of 'Q' forms the body of the long clipboard replies, so a control string spans many
  // reads in the fixed-size splits.
  const std::string base64(12 * 1024, 'Q');
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
    bool utf8 = true;
    bool query = false; // a cursor position query is outstanding
    std::vector<CursorReport> reports = {};
  } cases[] = {
      {"clipboard reply of 12 KiB ended by BEL", "\x1b]52;c;" + base64 + "\x07", {}},
      {"clipboard reply of 12 KiB ended by ST", "\x1b]52;c;" + base64 + "\x1b\\", {}},
      {"OSC and a mebibyte without end", "\x1b]" + std::string(1 << 20, 'h'), {}},
      {"DCS of 8 KiB", "\x1bP" + std::string(8 * 1024, 'a') + "q\x1b\\", {}},
      {"APC, PM and SOS of 5 KiB",
       "\x1b_" + std::string(5000, 'a') + "\x07\x1b^" + std::string(5000, 'b') + "\x07\x1bX" +
           std::string(5000, 'c') + "\x07",
       {}},
      {"string cancelled by CAN", "\x1b]0;abc\x18", {}},
      {"string cancelled by SUB", "\x1bPabc\x1a", {}},
      {"CSI cancelled by CAN", "\x1b[1;5\x18", {}},
      {"X10 mouse report", "\x1b[M q!", {}},
      {"X10 mouse report with high bytes", "\x1b[M\xe0\xff\x80", {}, false},
      {"X10 mouse report with ESC in it", "\x1b[M\x1b\x1b\x1b", {}},
      {"UTF-8 mouse report", "\x1b[M \xc2\xa0\xc3\x80", {}},
      {"SGR mouse press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
      {"urxvt mouse report", "\x1b[32;10;5M", {}},
      {"unasked cursor report", "\x1b[5;10R", {}},
      {"mode report", "\x1b[?2026;2$y", {}},
      {"ANSI mode report", "\x1b[4;2$y", {}},
      {"device status reply", "\x1b[0n", {}},
      {"window size reply", "\x1b[8;24;80t", {}},
      {"colour reply", "\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
      {"F3 with Ctrl, no query out", "\x1b[1;5R", presses({{0x72, 0x3D, 0, CTRL}})},
      {"the same bytes answer a query", "\x1b[1;5R", {}, true, true, {{1, 5}}},
      {"a report, then a second unasked one", "\x1b[5;10R\x1b[5;10R", {}, true, true, {{5, 10}}},
      {"rxvt Shift+Insert stays a key", "\x1b[2$", presses({{0x2D, 0x52, 0, ENH | SHIFT}})},
  };
  // Every case is followed by "x", so its press is appended to each expected list. A case whose
  // own expected list is empty must yield only that press.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = c.expected;
    const std::vector<std::string> x = presses({key_x});
    expected.insert(expected.end(), x.begin(), x.end());
    // A 12-byte case runs 2048 splits. Stopping at the first failing split keeps one fault from
    // filling the log with repeats.
    bool failed = false; // one failing split tells enough
    for_each_split(c.bytes, [&](const std::vector<std::string_view>& parts) {
      if (failed) {
        return;
      }
      TerminalKeyDecoder decoder(c.utf8);
      DecodedInput out;
      if (c.query) {
        decoder.expect_cursor_report();
      }
      // Each read is followed by just-under-timeout silence, so a split alone never decides a held
      // ESC. The full timeout afterwards ends anything still open, such as the mebibyte OSC that
      // has no terminator, before "x" must come out as a plain key.
      for (const std::string_view part : parts) {
        decoder.feed(part, out);
        decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS - 1, out);
      }
      decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS, out);
      decoder.feed("x", out);
      EXPECT_EQ(describe(out.records), expected) << parts.size() << " reads";
      EXPECT_EQ(out.cursor_reports, c.reports) << parts.size() << " reads";
      // Recomputed rather than read back from EXPECT_EQ, which reports a failure but does not
      // return whether it failed.
      failed = describe(out.records) != expected || out.cursor_reports != c.reports;
    });
  }
}

// The numeric parameters before "_" arrive in the order virtual key, scan code, character,
// key-down, control state, repeat count, as the first case traces: 71;34;103 gives vk=47, scan=22,
// ch=67. Each sequence yields exactly one record, with no key-up added.
TEST(TerminalKeyDecoder, Win32InputModeRecordsComeAsTheyAre) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"key-down of g", "\x1b[71;34;103;1;0;1_", {"down vk=47 scan=22 ch=67 state=0000 repeat=1"}},
      {"key-up of g", "\x1b[71;34;103;0;0;1_", {"up vk=47 scan=22 ch=67 state=0000 repeat=1"}},
      {"Shift alone", "\x1b[16;42;0;1;16;1_", {"down vk=10 scan=2A ch=00 state=0010 repeat=1"}},
      {"auto-repeat count",
       "\x1b[65;30;97;1;0;3_",
       {"down vk=41 scan=1E ch=61 state=0000 repeat=3"}},
      {"enhanced Up", "\x1b[38;72;0;1;256;1_", {"down vk=26 scan=48 ch=00 state=0100 repeat=1"}},
      {"missing parameters take defaults",
       "\x1b[65_",
       {"up vk=41 scan=00 ch=00 state=0000 repeat=1"}},
      {"Unicode to code page 437",
       "\x1b[0;0;233;1;0;1_",
       {"down vk=00 scan=00 ch=82 state=0000 repeat=1"}},
      {"no code page 437 glyph", "\x1b[0;0;20013;1;0;1_", {}},
  };
  // Every sequence here ends in "_", so no silence is needed to complete it. Missing parameters
  // default to 0, except the repeat count, which defaults to 1. A character with no code page 437
  // form yields no record.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalKeyDecoder decoder(true);
    DecodedInput out;
    decoder.feed(c.bytes, out);
    EXPECT_EQ(describe(out.records), c.expected);
  }
}

} // namespace
