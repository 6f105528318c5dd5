/*
 * Checks the Win32 backend's input side against the console the fixture sets up. Records written
 * with WriteConsoleInputA come back through read_input and peek_input as InputRecord values, field
 * by field. idle_wait is timed against its timeout, pending input, idle_wake and handled control
 * events. The control handler chain is tested for order, removal and its size bound.
 * Win32StdinTest puts a file on descriptor 0 in text mode and reads it back through read_stdin.
 */
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/control_handlers.h"
#include "win32_fixture.h"

namespace {

// The character is stored through CHAR, a signed char, so a byte such as 0x82 goes in negative;
// the cases then check that read_input hands it back as 0x82.
INPUT_RECORD key_record(bool down, WORD repeat, WORD virtual_key, WORD scan, unsigned char ch,
                        DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.AsciiChar = static_cast<CHAR>(ch);
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// Only the event type is set. A window size event also gets a 100 by 30 size, so buffer_size has a
// nonzero value to compare.
INPUT_RECORD typed_record(WORD event_type) {
  INPUT_RECORD record{};
  record.EventType = event_type;
  if (event_type == WINDOW_BUFFER_SIZE_EVENT) {
    record.Event.WindowBufferSizeEvent.dwSize = COORD{100, 30};
  }
  return record;
}

class Win32InputTest : public Win32ConsoleTest {
protected:
  // ASSERT failures in this void helper return only from queue, not from the test, so a failed
  // write still goes on to the read that follows.
  void queue(const INPUT_RECORD& record) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputA(input_, &record, 1, &written));
    ASSERT_EQ(written, 1u);
  }

  // Milliseconds one idle_wait took.
  double timed_wait(std::uint32_t timeout_ms) {
    // The counter difference is scaled by the counter's frequency. A difference equal to one
    // frequency's worth of ticks gives 1000.0 milliseconds.
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    console_.idle_wait(timeout_ms);
    QueryPerformanceCounter(&end);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
  }
};

TEST_F(Win32InputTest, RecordsArriveWithEveryFieldTheReaderUses) {
  struct Case {
    const char* name;
    INPUT_RECORD record;
    InputRecord expected;
  };
  // Non-key cases expect a zeroed key, so the field checks below also require read_input to leave
  // the key fields at zero for other event types.
  const Case cases[] = {
      {"plain key down",
       key_record(true, 1, 0x41, 0x1e, 'a', 0),
       {EVENT_KEY, {true, 1, 0x41, 0x1e, 'a', 0}, {}}},
      {"character above 127 stays unsigned",
       key_record(true, 1, 0x45, 0x12, 0x82, KEYSTATE_RIGHT_ALT | KEYSTATE_LEFT_CTRL),
       {EVENT_KEY, {true, 1, 0x45, 0x12, 0x82, KEYSTATE_RIGHT_ALT | KEYSTATE_LEFT_CTRL}, {}}},
      {"extended key up with repeats",
       key_record(false, 3, VK_LEFT, 0x4b, 0, KEYSTATE_SHIFT | KEYSTATE_ENHANCED),
       {EVENT_KEY, {false, 3, VK_LEFT, 0x4b, 0, KEYSTATE_SHIFT | KEYSTATE_ENHANCED}, {}}},
      {"mouse event", typed_record(MOUSE_EVENT), {EVENT_MOUSE, {}, {}}},
      {"window size event",
       typed_record(WINDOW_BUFFER_SIZE_EVENT),
       {EVENT_WINDOW_BUFFER_SIZE, {}, {100, 30}}},
      {"focus event", typed_record(FOCUS_EVENT), {EVENT_FOCUS, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each record is queued and read at once, so a read of one record sees exactly that one.
    queue(c.record);
    InputRecord got;
    std::uint32_t count = 0;
    ASSERT_TRUE(console_.read_input(input(), &got, 1, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(got.event_type, c.expected.event_type);
    EXPECT_EQ(got.key.key_down, c.expected.key.key_down);
    EXPECT_EQ(got.key.repeat_count, c.expected.key.repeat_count);
    EXPECT_EQ(got.key.virtual_key, c.expected.key.virtual_key);
    EXPECT_EQ(got.key.virtual_scan, c.expected.key.virtual_scan);
    EXPECT_EQ(got.key.ascii_char, c.expected.key.ascii_char);
    EXPECT_EQ(got.key.control_state, c.expected.key.control_state);
    EXPECT_EQ(got.buffer_size, c.expected.buffer_size);
  }
}

TEST_F(Win32InputTest, PeekLeavesRecordsThatReadRemoves) {
  InputRecord records[4];
  // count starts at 7 so the empty peek proves the call writes 0 rather than leaving the value
  // alone.
  std::uint32_t count = 7;
  ASSERT_TRUE(console_.peek_input(input(), records, 1, count));
  EXPECT_EQ(count, 0u);

  queue(key_record(true, 1, 0x31, 0x02, '1', 0));
  queue(key_record(true, 1, 0x32, 0x03, '2', 0));
  queue(key_record(true, 1, 0x33, 0x04, '3', 0));

  // Peeking removes nothing: the first peek sees '1' and the next one still sees all three
  // records.
  ASSERT_TRUE(console_.peek_input(input(), records, 1, count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(records[0].key.ascii_char, '1');
  ASSERT_TRUE(console_.peek_input(input(), records, 4, count));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(records[2].key.ascii_char, '3');

  // The read takes '1' and '2' off the queue, so the last peek finds only '3'.
  ASSERT_TRUE(console_.read_input(input(), records, 2, count));
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(records[1].key.ascii_char, '2');
  ASSERT_TRUE(console_.peek_input(input(), records, 4, count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(records[0].key.ascii_char, '3');
}

TEST_F(Win32InputTest, IdleWaitEndsOnInputOrWakeAndOtherwiseLastsItsTimeout) {
  // The thresholds leave room for timer slack. At least 80 of 100 milliseconds means the wait ran
  // its course, and under 5000 of 10000 means something ended it early.
  EXPECT_GE(timed_wait(100), 80.0) << "nothing pending, nothing woke it";

  queue(key_record(true, 1, 0x41, 0x1e, 'a', 0));
  EXPECT_LT(timed_wait(10000), 5000.0) << "console input pending";
  // Without the flush, the pending record would end every later wait at once.
  FlushConsoleInputBuffer(input_);

  // A wake sent before any wait is kept and ends the next wait; the wait after that lasts its full
  // timeout again.
  console_.idle_wake();
  EXPECT_LT(timed_wait(10000), 5000.0) << "woken before the wait";
  EXPECT_GE(timed_wait(100), 80.0) << "one wake ends one wait";

  std::thread waker([this] {
    Sleep(50);
    console_.idle_wake();
  });
  EXPECT_LT(timed_wait(10000), 5000.0) << "woken from another thread during the wait";
  waker.join();

  // A wait without a deadline ends only for input or a wake.
  queue(key_record(true, 1, 0x41, 0x1e, 'a', 0));
  // Even with no deadline, input that is already pending ends the wait.
  EXPECT_LT(timed_wait(IDLE_WAIT_FOREVER), 5000.0) << "no deadline, console input pending";
  FlushConsoleInputBuffer(input_);
  std::thread late_waker([this] {
    Sleep(50);
    console_.idle_wake();
  });
  // The waker sleeps 50 milliseconds, so at least 40 shows the wait lasted until the wake and did
  // not return on its own.
  EXPECT_GE(timed_wait(IDLE_WAIT_FOREVER), 40.0) << "no deadline, ended before the wake";
  late_waker.join();
}

// Handlers record the order they were asked in; the close handler takes only the
// close event, as the runtime's does.
std::string asked;

// Takes only CONTROL_CLOSE and logs 'c' for every call. refusing_handler logs 'r' and never takes
// an event.
bool close_handler(std::uint32_t type) {
  asked += 'c';
  return type == CONTROL_CLOSE;
}

bool refusing_handler(std::uint32_t) {
  asked += 'r';
  return false;
}

// close_handler is registered first, so the newer refusing_handler is asked before it, which gives
// "rc".
TEST_F(Win32InputTest, ControlHandlersRunNewestFirstUntilOneTakesTheEvent) {
  asked.clear();
  ASSERT_TRUE(console_.set_ctrl_handler(close_handler, true));
  ASSERT_TRUE(console_.set_ctrl_handler(refusing_handler, true));

  EXPECT_TRUE(win32_ctrl_dispatch(CONTROL_CLOSE));
  EXPECT_EQ(asked, "rc");
  asked.clear();
  // Neither handler takes CONTROL_C, so dispatch asks both and returns false.
  EXPECT_FALSE(win32_ctrl_dispatch(CONTROL_C)) << "Ctrl+C keeps the system's default action";
  EXPECT_EQ(asked, "rc");

  ASSERT_TRUE(console_.set_ctrl_handler(refusing_handler, false));
  // A handler that was already removed can't be removed again, so the call fails.
  EXPECT_FALSE(console_.set_ctrl_handler(refusing_handler, false)) << "no longer registered";
  asked.clear();
  EXPECT_TRUE(win32_ctrl_dispatch(CONTROL_CLOSE));
  EXPECT_EQ(asked, "c");

  ASSERT_TRUE(console_.set_ctrl_handler(close_handler, false));
  asked.clear();
  // With the chain empty, dispatch calls nothing and reports the event as not taken.
  EXPECT_FALSE(win32_ctrl_dispatch(CONTROL_CLOSE));
  EXPECT_EQ(asked, "");
}

TEST_F(Win32InputTest, HandledControlEventWakesTheIdleWait) {
  ASSERT_TRUE(console_.set_ctrl_handler(close_handler, true));
  // Dispatches from a second thread after 50 milliseconds, while the main thread is already
  // waiting.
  std::thread system_thread([] {
    Sleep(50);
    win32_ctrl_dispatch(CONTROL_CLOSE);
  });
  EXPECT_LT(timed_wait(10000), 5000.0);
  system_thread.join();
  // Removed here so the handler doesn't stay in the chain for later tests.
  ASSERT_TRUE(console_.set_ctrl_handler(close_handler, false));
}

TEST_F(Win32InputTest, HandlerChainHasABound) {
  std::size_t added = 0;
  // The same handler is added again and again, so the chain accepts duplicates; the loop stops at
  // the bound even if every add succeeds.
  while (added < CONTROL_HANDLERS_MAX && console_.set_ctrl_handler(refusing_handler, true)) {
    ++added;
  }
  EXPECT_EQ(added, CONTROL_HANDLERS_MAX);
  EXPECT_FALSE(console_.set_ctrl_handler(refusing_handler, true));
  // A null handler is refused even though the chain was just full.
  EXPECT_FALSE(console_.set_ctrl_handler(nullptr, true));
  // Each removal takes away one of the duplicate entries, so exactly added removals succeed.
  for (std::size_t i = 0; i < added; ++i) {
    EXPECT_TRUE(console_.set_ctrl_handler(refusing_handler, false));
  }
}

// Standard input redirected from a file, as the C library opens it: text mode, so a
// CR LF pair arrives as one LF even when the reader takes one byte at a time.
class Win32StdinTest : public ::testing::Test {
protected:
  // Restores descriptor 0 from the saved duplicate and deletes the file. saved_ goes back to -1,
  // so a second call, from the test loop and then from the framework, only repeats the delete.
  void TearDown() override {
    if (saved_ >= 0) {
      _dup2(saved_, 0);
      _close(saved_);
      saved_ = -1;
    }
    std::remove(path_.c_str());
  }

  // The file is written in binary so the CR LF pairs reach the disk unchanged. It is then opened
  // with _O_TEXT and put on descriptor 0.
  void redirect(const std::string& bytes) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    const int fd = _open(path_.c_str(), _O_RDONLY | _O_TEXT);
    ASSERT_GE(fd, 0);
    // The duplicate of the current stdin lets TearDown put it back.
    saved_ = _dup(0);
    ASSERT_EQ(_dup2(fd, 0), 0);
    _close(fd);
  }

  // Reads chunk bytes at a time until read_stdin returns 0, and joins the pieces.
  std::string read_all(std::size_t chunk) {
    std::string text;
    std::vector<char> buffer(chunk);
    for (;;) {
      const std::size_t got = console_.read_stdin(buffer.data(), chunk);
      if (got == 0) {
        return text;
      }
      text.append(buffer.data(), got);
    }
  }

  Win32Console console_;
  std::string path_ = "win32_stdin_test.txt";
  int saved_ = -1;
};

TEST_F(Win32StdinTest, TextModeTurnsCrLfIntoLf) {
  struct Case {
    const char* name;
    std::size_t chunk;
  };
  // With a chunk of 3, some reads end between the CR and the LF of a pair.
  const Case cases[] = {{"whole reads", 64}, {"byte by byte", 1}, {"pairs split", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    redirect("5\r\nx\ry\n\r\n-2.5\r\n");
    // Only CR followed by LF turns into LF: the lone CR in "x\ry" stays, and "\n\r\n" becomes
    // "\n\n".
    EXPECT_EQ(read_all(c.chunk), "5\nx\ry\n\n-2.5\n");
    // Restores stdin and removes the file before the next case redirects again.
    TearDown();
  }
}

TEST_F(Win32StdinTest, EndOfInputReadsAsZero) {
  redirect("");
  char byte = 0;
  EXPECT_EQ(console_.read_stdin(&byte, 1), 0u);
  // At end of input, a null buffer also just gives 0.
  EXPECT_EQ(console_.read_stdin(nullptr, 1), 0u);
}

} // namespace
