// The key queue, the close request and key polling.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "input/key_poll.h"
#include "input/stdin_device.h"
#include "input_test.h"

namespace {

using KeyQueueTest = InputTest;

// Appends 600 codes, 1000 to 1599, with nothing taken between; only the last 511 may remain, so a
// full queue holds 511 codes and each new code pushes out the oldest: 89 codes are lost.
TEST_F(KeyQueueTest, AFullQueueDropsItsOldestCodes) {
  for (KeyCode code = 1000; code < 1600; ++code) {
    key_queue_append(code);
  }
  std::vector<KeyCode> expected;
  // 1600 - 511 = 1089, the oldest code that survives.
  for (KeyCode code = 1600 - 511; code < 1600; ++code) {
    expected.push_back(code);
  }
  EXPECT_EQ(take_all(), expected);
}

TEST_F(KeyQueueTest, TheQueueWrapsAroundItsSlots) {
  // Fill and empty it repeatedly, so head and tail pass the last slot many times.
  for (int round = 0; round < 5; ++round) {
    std::vector<KeyCode> appended;
    // 300 codes per round stay under the 511 limit, so no code is dropped and any mismatch comes
    // from the wrap.
    for (KeyCode code = 0; code < 300; ++code) {
      // round * 1000 keeps every round's codes distinct, so a code left over from an earlier round
      // shows up as a wrong value.
      key_queue_append(round * 1000 + code);
      appended.push_back(round * 1000 + code);
    }
    EXPECT_EQ(take_all(), appended);
  }
}

// Peek on an empty queue gives KEY_NONE, and two peeks in a row give the same code.
TEST_F(KeyQueueTest, PeekLeavesTheCodeAndTakeRemovesIt) {
  EXPECT_EQ(key_queue_peek(), KEY_NONE);
  key_queue_append('a');
  key_queue_append('b');
  EXPECT_EQ(key_queue_peek(), 'a');
  EXPECT_EQ(key_queue_peek(), 'a');
  EXPECT_EQ(key_queue_take(), 'a');
  EXPECT_EQ(key_queue_take(), 'b');
  EXPECT_EQ(key_queue_take(), KEY_NONE);
}

TEST_F(KeyQueueTest, AKeyWhoseReadFailedArrivesOnceByTheNextPump) {
  console().type_text("a");
  console().fail_call(ConsoleCall::read_input);
  EXPECT_EQ(key_queue_take(), KEY_NONE); // the event is still in the console
  // This take pumps the console again and the read now succeeds, so 'a' comes out exactly once:
  // the failed read neither lost nor doubled it.
  EXPECT_EQ(take_all(), std::vector<KeyCode>{'a'});
}

TEST_F(KeyQueueTest, ClosingTheConsoleQueuesTheCloseRequest) {
  key_queue_pump(); // the first pump registers the handler
  struct Event {
    std::uint32_t type;
    bool queues;
  };
  // Close, logoff and shutdown make the handler return true and queue KEY_CLOSE_REQUEST; Ctrl+C,
  // Break and the type 3 return false and queue nothing.
  const Event events[] = {{CONTROL_CLOSE, true}, {CONTROL_LOGOFF, true}, {CONTROL_SHUTDOWN, true},
                          {CONTROL_C, false},    {CONTROL_BREAK, false}, {3, false}};
  for (const Event& e : events) {
    SCOPED_TRACE(e.type);
    EXPECT_EQ(console_ctrl_handler(e.type), e.queues);
    EXPECT_EQ(take_all(),
              e.queues ? std::vector<KeyCode>{KEY_CLOSE_REQUEST} : std::vector<KeyCode>{});
  }
  // Raised through the console, the event reaches the registered handler, and polling gives the
  // close request in its text form.
  console().raise_control_event(CONTROL_CLOSE);
  EXPECT_EQ(key_poll_text(), std::string("\0k", 2));
}

TEST_F(KeyQueueTest, TheHandlerIsRegisteredByTheFirstPumpAndRemovedAtExit) {
  // No pump has run yet, so no handler is registered and this close reaches nothing; the poll
  // below returns nothing but registers the handler.
  console().raise_control_event(CONTROL_CLOSE);
  EXPECT_EQ(console().call_count(ConsoleCall::set_ctrl_handler), 0u);
  EXPECT_EQ(key_poll_text(), "");
  console().raise_control_event(CONTROL_CLOSE);
  EXPECT_EQ(key_poll_text(), std::string("\0k", 2));
  // A further pump registers nothing new: the count stays at 1.
  key_poll_text();
  EXPECT_EQ(console().call_count(ConsoleCall::set_ctrl_handler), 1u);
  key_handler_remove();
  // After removal, a close no longer reaches the queue.
  console().raise_control_event(CONTROL_CLOSE);
  EXPECT_EQ(key_poll_text(), "");
}

// Says on standard error when the control handler is taken away again.
class ReportingConsole : public MemoryConsole {
public:
  ReportingConsole() : MemoryConsole(80, 25) {}
  bool set_ctrl_handler(ConsoleCtrlHandler handler, bool add) override {
    // Reports only the removal of this handler, never an add or any other handler.
    if (!add && handler == console_ctrl_handler) {
      std::fputs("control handler removed\n", stderr);
    }
    return MemoryConsole::set_ctrl_handler(handler, add);
  }
};

TEST_F(KeyQueueTest, TheProcessExitRemovesTheHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child polls once so the handler gets registered, then leaves through std::exit; the
  // expected message on standard error shows the removal ran during the normal exit.
  EXPECT_EXIT(
      {
        static ReportingConsole reporting;
        platform_install(&reporting);
        key_poll_text();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "control handler removed");
}

TEST_F(KeyQueueTest, PollingGivesTheTextFormOfAKey) {
  struct Form {
    const char* name;
    KeyCode code;
    std::string raw, text;
  };
  // The raw form marks an extended key with a 0xFF byte followed by the high byte of the code; the
  // text form puts 0 in place of that mark. For example, 0x48FF gives "\xffH" raw and "\0H" as
  // text. A lone 255 stays one byte in both forms.
  const Form forms[] = {
      {"a letter", 'g', "g", "g"},
      {"the byte 255 stays one byte", 255, "\xff", "\xff"},
      {"the byte 0", 0, std::string(1, '\0'), std::string(1, '\0')},
      {"Up", 0x48FF, "\xffH", std::string("\0H", 2)},
      {"Down", 0x50FF, "\xffP", std::string("\0P", 2)},
      {"Left", 0x4BFF, "\xffK", std::string("\0K", 2)},
      {"Right", 0x4DFF, "\xffM", std::string("\0M", 2)},
      {"the close request", KEY_CLOSE_REQUEST, "\xffk", std::string("\0k", 2)},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    // Each code is queued twice: key_poll_raw takes the first, key_poll_text the second, and the
    // third poll finds the queue empty.
    key_queue_append(f.code);
    key_queue_append(f.code);
    EXPECT_EQ(key_poll_raw(), f.raw);
    EXPECT_EQ(key_poll_text(), f.text);
    EXPECT_EQ(key_poll_text(), "");
  }
}

TEST_F(KeyQueueTest, TypedKeysArriveThroughPolling) {
  EXPECT_EQ(key_hit(), 0);
  EXPECT_EQ(key_poll_text(), "");
  console().type_text("hG");
  console().press_key(ConsoleKey::up);
  // key_hit leaves the key in place, so asking twice still gives 1.
  EXPECT_EQ(key_hit(), 1);
  EXPECT_EQ(key_hit(), 1);
  EXPECT_EQ(key_poll_text(), "h");
  EXPECT_EQ(key_poll_text(), "G");
  EXPECT_EQ(key_poll_text(), std::string("\0H", 2));
  // The length is given because a literal ends at its NUL; without it the expected value would be
  // "" instead of two bytes.
  EXPECT_NE(std::string("\0H", 2), "H");
  EXPECT_EQ(key_hit(), 0);
}

TEST_F(KeyQueueTest, RedirectedInputGivesOneKeyPerByte) {
  console().set_input_redirected(true);
  console().feed_stdin("hg\r\nq");
  // Redirected input is read as bytes, with one key per byte; "\r\n" becomes a single "\n", so six
  // bytes give four keys.
  EXPECT_EQ(key_hit(), 1);
  std::vector<std::string> keys;
  for (std::string key = key_poll_text(); !key.empty(); key = key_poll_text()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"h", "g", "\n", "q"}));
  EXPECT_TRUE(input_stdin_ended());
  // Console peeking is never used while input is redirected.
  EXPECT_EQ(console().call_count(ConsoleCall::peek_input), 0u);
}

} // namespace
