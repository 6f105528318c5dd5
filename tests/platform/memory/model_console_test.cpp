// What every model-backed console does the same way: the picture shown before the
// program waits and not while input is pending, the input source drained first, the
// control keys of processed input.
#include <deque>
#include <gtest/gtest.h>
#include <optional>

#include "platform/memory/model_console.h"

namespace {

constexpr ConsoleHandle IN = ConsoleModel::INPUT_HANDLE;

// A key-down record with a repeat count of 1 and scan code 0, carrying the given virtual key,
// character and state.
InputRecord key(std::uint16_t vk, std::uint8_t ch, std::uint32_t state) {
  InputRecord record;
  record.event_type = EVENT_KEY;
  record.key = {true, 1, vk, 0, ch, state};
  return record;
}

// A model-backed console whose presenter counts its updates and whose input source
// is a list the test fills; a wait for input brings the next record of `later`.
class CountingConsole final : public ModelConsole {
public:
  CountingConsole() : ModelConsole(20, 5) {}

  using ModelConsole::control_event;
  using ModelConsole::processed_input;
  // Gives tests the model itself, so they can queue records directly and skip the input source.
  ConsoleModel& model() { return memory_; }

  // Counts each time the picture is shown and clears the model's changes.
  void update() override {
    ++updates;
    memory_.clear_changes();
  }
  // The platform calls below do nothing and return fixed results. These tests need only update,
  // pump and wait_for_input.
  bool beep(std::uint32_t, std::uint32_t) override { return true; }
  bool set_ctrl_handler(ConsoleCtrlHandler, bool) override { return true; }
  std::size_t read_stdin(void*, std::size_t) override { return 0; }
  void sleep(std::uint32_t) override {}
  void idle_wait(std::uint32_t) override {}
  void idle_wake() override {}
  bool query_performance_frequency(std::int64_t& frequency) override {
    frequency = 0;
    return false;
  }
  bool query_performance_counter(std::int64_t& count) override {
    count = 0;
    return false;
  }
  std::uint32_t get_tick_count() override { return 0; }

  // source holds records that pump has not yet moved into the model. later holds records released
  // one per wait.
  std::deque<InputRecord> source;
  std::deque<InputRecord> later;
  int updates = 0;
  int waits = 0;

private:
  // Moves every record in source into the model's queue, in order, and leaves source empty.
  void pump() override {
    for (; !source.empty(); source.pop_front()) {
      memory_.queue_record(source.front());
    }
  }
  // Counts the wait and moves at most one record from later to source. When later is empty, the
  // wait brings nothing.
  void wait_for_input() override {
    ++waits;
    if (!later.empty()) {
      source.push_back(later.front());
      later.pop_front();
    }
  }
};

// A record still with the source counts as pending, the same as one already queued. The source is
// therefore drained before the console decides whether to show the picture.
TEST(ModelConsole, APeekShowsThePictureOnlyWhenNothingIsPending) {
  struct Case {
    const char* name;
    int queued;
    int from_source;
    std::uint32_t count;
    int updates;
  };
  const Case cases[] = {
      {"nothing pending", 0, 0, 0, 1},
      {"a record queued", 1, 0, 1, 0},
      {"a record still with the source", 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingConsole console;
    for (int i = 0; i < c.queued; ++i) {
      console.model().queue_record(key('A', 'a', 0));
    }
    for (int i = 0; i < c.from_source; ++i) {
      console.source.push_back(key('A', 'a', 0));
    }
    InputRecord record;
    std::uint32_t count = 9;
    ASSERT_TRUE(console.peek_input(IN, &record, 1, count));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(console.updates, c.updates);
  }
}

// A peek on the output handle fails, and the picture is still shown once.
TEST(ModelConsole, AFailedPeekShowsThePicture) {
  CountingConsole console;
  InputRecord record;
  std::uint32_t count = 9;
  EXPECT_FALSE(console.peek_input(ConsoleModel::OUTPUT_HANDLE, &record, 1, count));
  EXPECT_EQ(console.updates, 1);
}

// The first read shows the picture, then waits once for the 'b' that wait_for_input releases. The
// second read finds 'c' already in source, so it neither waits nor shows the picture again.
TEST(ModelConsole, AReadShowsThePictureAndWaitsUntilARecordComes) {
  CountingConsole console;
  console.later = {key('B', 'b', 0)};
  InputRecord record;
  std::uint32_t count = 0;
  ASSERT_TRUE(console.read_input(IN, &record, 1, count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(record.key.ascii_char, 'b');
  EXPECT_EQ(console.waits, 1);
  EXPECT_EQ(console.updates, 1);

  console.source = {key('C', 'c', 0)};
  ASSERT_TRUE(console.read_input(IN, &record, 1, count));
  EXPECT_EQ(record.key.ascii_char, 'c');
  EXPECT_EQ(console.waits, 1) << "a record already with the source needs no wait";
  EXPECT_EQ(console.updates, 1);
}

// With input redirected, the read fails at once with a count of 0 and never waits, even though
// later holds a record.
TEST(ModelConsole, AReadOfRedirectedInputFailsAtOnce) {
  CountingConsole console;
  console.model().set_input_redirected(true);
  console.later = {key('B', 'b', 0)};
  InputRecord record;
  std::uint32_t count = 9;
  EXPECT_FALSE(console.read_input(IN, &record, 1, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(console.waits, 0);
}

// A Ctrl record with character 3 gives CONTROL_C, whichever side's Ctrl is held. VKEY_CANCEL with
// Ctrl gives CONTROL_BREAK. Character 3 without Ctrl, a plain 'c', and Ctrl with character 0x1C
// give no event.
TEST(ModelConsole, CtrlCAndBreakAreControlEventsUnderProcessedInput) {
  struct Case {
    const char* name;
    InputRecord record;
    std::optional<std::uint32_t> event;
  };
  const Case cases[] = {
      {"Ctrl+C", key('C', 3, KEYSTATE_LEFT_CTRL), CONTROL_C},
      {"right Ctrl+C", key('C', 3, KEYSTATE_RIGHT_CTRL), CONTROL_C},
      {"Ctrl+Break", key(VKEY_CANCEL, 0, KEYSTATE_LEFT_CTRL), CONTROL_BREAK},
      {"character 3 without Ctrl", key(0, 3, 0), std::nullopt},
      {"C", key('C', 'c', 0), std::nullopt},
      {"Ctrl+backslash", key(0xDC, 0x1C, KEYSTATE_LEFT_CTRL), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountingConsole::control_event(c.record.key), c.event);
  }
  CountingConsole console;
  EXPECT_TRUE(console.processed_input()); // a console starts with processed input
  // Setting mode 0 clears processed input, so these keys are no longer control events.
  ASSERT_TRUE(console.set_console_mode(IN, 0));
  EXPECT_FALSE(console.processed_input());
}

} // namespace
