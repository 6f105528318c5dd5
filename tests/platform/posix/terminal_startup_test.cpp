// The start-up exchange fed replies, keys and silence as a terminal sends them: where
// the cursor starts, whether the terminal repeats, what was sent, which keys came.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/posix/terminal_startup.h"

namespace {

struct Arrival {
  std::uint32_t silence_ms; // before the bytes
  std::string bytes;
};

struct Outcome {
  std::string sent;
  ConsoleCoord cursor;
  ConsoleCoord terminal_cursor;
  bool repeats = false;
  std::string keys; // the characters of the key presses
};

// Sends whatever the exchange asks before each arrival; after the last, waits out
// the exchange and lets the decoder decide what it holds.
Outcome run(std::int16_t width, std::int16_t height, const std::vector<Arrival>& arrivals) {
  TerminalKeyDecoder decoder(false);
  TerminalStartup startup(decoder, width, height);
  DecodedInput out;
  Outcome outcome;
  const auto send = [&] {
    while (!startup.output().empty()) {
      outcome.sent += startup.output();
      startup.sent(true);
    }
  };
  for (const Arrival& arrival : arrivals) {
    send();
    startup.elapse(arrival.silence_ms, out);
    startup.feed(arrival.bytes, out);
  }
  send();
  startup.elapse(TerminalStartup::REPLY_WAIT_MS, out);
  EXPECT_TRUE(startup.done());
  decoder.elapse(TerminalKeyDecoder::ESCAPE_TIMEOUT_MS, out);
  outcome.cursor = startup.cursor();
  outcome.terminal_cursor = startup.terminal_cursor();
  outcome.repeats = startup.repeats();
  for (const InputRecord& record : out.records) {
    if (record.key.key_down) {
      outcome.keys += static_cast<char>(record.key.ascii_char);
    }
  }
  return outcome;
}

constexpr ConsoleCoord UNKNOWN = TerminalStartup::UNKNOWN;
constexpr const char* QUERY = "\x1b[6n";
constexpr const char* QUERY_AND_PROBE = "\x1b[6n \x1b[2b\x1b[6n";

TEST(TerminalStartupTest, CursorAndRepeatFromTheReplies) {
  struct Case {
    const char* name;
    std::int16_t height;
    std::vector<Arrival> arrivals;
    const char* sent;
    ConsoleCoord cursor;
    ConsoleCoord terminal_cursor;
    bool repeats;
    const char* keys;
  };
  const Case cases[] = {
      {"a terminal that repeats",
       24,
       {{10, "\x1b[5;10R"}, {10, "\x1b[5;13R"}},
       QUERY_AND_PROBE,
       {9, 4},
       {12, 4},
       true,
       ""},
      {"one that does not",
       24,
       {{10, "\x1b[5;10R"}, {10, "\x1b[5;11R"}},
       QUERY_AND_PROBE,
       {9, 4},
       {10, 4},
       false,
       ""},
      {"near the right edge, no probe",
       24,
       {{10, "\x1b[5;78R"}},
       QUERY,
       {77, 4},
       {77, 4},
       false,
       ""},
      {"a 0 in the reply", 24, {{10, "\x1b[0;9R"}}, QUERY, UNKNOWN, UNKNOWN, false, ""},
      {"no reply", 24, {}, QUERY, UNKNOWN, UNKNOWN, false, ""},
      {"a reply too late, then never a key",
       24,
       {{600, "\x1b[1;5R"}},
       QUERY,
       UNKNOWN,
       UNKNOWN,
       false,
       ""},
      {"the probe's reply in the wrong row",
       24,
       {{10, "\x1b[5;10R"}, {10, "\x1b[6;13R"}},
       QUERY_AND_PROBE,
       {9, 4},
       UNKNOWN,
       false,
       ""},
      // The first reply's row is kept within the screen; the probe's is no answer.
      {"replies below the screen",
       24,
       {{10, "\x1b[30;10R"}, {10, "\x1b[30;13R"}},
       QUERY_AND_PROBE,
       {9, 23},
       UNKNOWN,
       false,
       ""},
      {"keys around the replies",
       24,
       {{0, "a"}, {10, "\x1b[5;10Rb"}, {10, "\x1b[5;11Rc"}},
       QUERY_AND_PROBE,
       {9, 4},
       {10, 4},
       false,
       "abc"},
      {"Esc typed while the reply is awaited",
       24,
       {{0, "\x1b"}, {60, "\x1b[5;10R"}, {10, "\x1b[5;11R"}},
       QUERY_AND_PROBE,
       {9, 4},
       {10, 4},
       false,
       "\x1b"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome got = run(80, test.height, test.arrivals);
    EXPECT_EQ(got.sent, test.sent);
    EXPECT_EQ(got.cursor, test.cursor);
    EXPECT_EQ(got.terminal_cursor, test.terminal_cursor);
    EXPECT_EQ(got.repeats, test.repeats);
    EXPECT_EQ(got.keys, test.keys);
  }
}

// A terminal that cannot be written to, or that hangs up, ends the exchange at once.
TEST(TerminalStartupTest, EndsWithoutATerminal) {
  TerminalKeyDecoder decoder(false);
  TerminalStartup unwritable(decoder, 80, 24);
  unwritable.sent(false);
  EXPECT_TRUE(unwritable.done());
  EXPECT_EQ(unwritable.wait_ms(), 0u);

  TerminalStartup hung_up(decoder, 80, 24);
  hung_up.sent(true);
  EXPECT_EQ(hung_up.wait_ms(), TerminalStartup::REPLY_WAIT_MS);
  hung_up.input_ended();
  EXPECT_TRUE(hung_up.done());
  EXPECT_EQ(hung_up.cursor(), UNKNOWN);
}

} // namespace
