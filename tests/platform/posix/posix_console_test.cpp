// The terminal backend as the console of a process running in a pseudo-terminal,
// with libvterm as the terminal.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

#include "platform/console_platform.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_exit.h"

namespace {

// Writes one newline-ended line to the report descriptor, for the test side to wait on with
// wait_for_line; a short or failed write is ignored.
void report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
}

// One cell per character, each with attribute 7, written as a buffer one row high into a region
// from x to x + size - 1 on row y; "HELLO" at (0, 0) fills columns 0 to 4 of row 0.
void write_text(std::int16_t x, std::int16_t y, const std::string& text) {
  std::vector<ConsoleCell> cells;
  for (const char c : text) {
    cells.push_back({static_cast<std::uint8_t>(c), 7});
  }
  ConsoleRect region{x, y, static_cast<std::int16_t>(x + text.size() - 1), y};
  platform().write_output(platform().get_std_handle(StdStream::output), cells.data(),
                          {static_cast<std::int16_t>(cells.size()), 1}, {0, 0}, region);
}

// A program on the terminal backend: reports where the console's cursor started,
// writes HELLO at the top left, then reports every key-down and resize record it
// reads. "q" ends it through exit, "a" through abort.
void echo_program(int report_fd) {
  // The default platform has to be installed before platform() is used; the input mode read here
  // keeps its other bits and gains processed input.
  platform_install_default();
  ConsolePlatform& p = platform();
  const ConsoleHandle input = p.get_std_handle(StdStream::input);
  std::uint32_t mode = 0;
  p.get_console_mode(input, mode);
  p.set_console_mode(input, mode | MODE_PROCESSED_INPUT);
  ConsoleBufferInfo info{};
  // The cursor is read before anything is drawn, so it shows where the terminal's cursor stood at
  // the start; below EchoSession's two lines that is "cursor 0 2".
  p.get_screen_buffer_info(p.get_std_handle(StdStream::output), info);
  report(report_fd,
         "cursor " + std::to_string(info.cursor.x) + " " + std::to_string(info.cursor.y));
  write_text(0, 0, "HELLO");
  // Leaves the cursor just after HELLO, which the tests check as row 0, column 5.
  p.set_cursor_position(p.get_std_handle(StdStream::output), {5, 0});
  for (;;) {
    InputRecord record;
    std::uint32_t count = 0;
    // A failed or empty read just tries again; the loop ends only through exit, abort or a signal.
    if (!p.read_input(input, &record, 1, count) || count == 0) {
      continue;
    }
    // Resize records are reported before the key filter below, which would drop them.
    if (record.event_type == EVENT_WINDOW_BUFFER_SIZE) {
      report(report_fd, "size " + std::to_string(record.buffer_size.x) + " " +
                            std::to_string(record.buffer_size.y));
    }
    // Key-up records are skipped, so each key typed gives exactly one line.
    if (record.event_type != EVENT_KEY || !record.key.key_down) {
      continue;
    }
    // Virtual key, scan code, character and control state in hex, in the order the tests' expected
    // lines give them.
    char line[64];
    std::snprintf(line, sizeof line, "key %02X %02X %02X %04X", record.key.virtual_key,
                  record.key.virtual_scan, record.key.ascii_char, record.key.control_state);
    report(report_fd, line);
    // 'q' ends through std::exit, a normal termination, and 'a' through std::abort, which raises
    // SIGABRT.
    if (record.key.ascii_char == 'q') {
      std::exit(0);
    }
    if (record.key.ascii_char == 'a') {
      std::abort();
    }
  }
}

// The programs here run as under an interactive shell.
PtySession::Options with_job_control() {
  PtySession::Options options;
  options.job_control = true;
  return options;
}

// Starts echo_program under a job-control shell on a terminal that already shows two
// lines, and waits until it reads keys.
struct EchoSession {
  // Declared before ready, so the session exists when the constructor body runs.
  PtySession pty{echo_program, with_job_control()};
  bool ready = false;

  EchoSession() {
    pty.show("old line one\r\nold line two\r\n");
    // HELLO on row 0 means the program got past its cursor query and drew, so keys typed
    // afterwards reach its read loop; ready stays false if that never happens.
    ready = pty.wait_until(
        [&] { return pty.program_pid() > 0 && pty.row(0).find("HELLO") != std::string::npos; });
  }
};

TEST(PosixConsole, StartsAtTheTerminalsCursorAndKeepsWhatTheScreenShows) {
  EchoSession session;
  ASSERT_TRUE(session.pty.wait_for_line("cursor 0 2"));
  // HELLO written from column 0 over "old line one" replaces "old l", which leaves "HELLOine one";
  // row 1 must be untouched.
  EXPECT_EQ(session.pty.trimmed_row(0), "HELLOine one");
  EXPECT_EQ(session.pty.trimmed_row(1), "old line two");
  EXPECT_EQ(session.pty.cursor(), (std::pair{0, 5}));
  EXPECT_EQ(session.pty.output().find("\x1b[2J"), std::string::npos) << "the screen was cleared";
}

// Only Windows Terminal reads win32-input-mode, and it names itself only by its
// environment.
TEST(PosixConsole, Win32InputModeOnlyInWindowsTerminal) {
  // last_setting is what last_mode_setting must find for mode 9001 at the end: 'l' where the mode
  // was turned on, 0 where it never was.
  struct Case {
    const char* name;
    void (*program)(int);
    char last_setting;
  };
  const Case cases[] = {
      {"in Windows Terminal",
       [](int fd) {
         // The variable is set inside the program's own process before the backend starts, so its
         // check of the environment sees it.
         setenv("WT_SESSION", "7f3d", 1);
         echo_program(fd);
       },
       'l'},
      {"elsewhere",
       [](int fd) {
         unsetenv("WT_SESSION");
         echo_program(fd);
       },
       0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PtySession pty(test.program, {});
    // No lines are shown first, so the cursor starts at the top left.
    ASSERT_TRUE(pty.wait_for_line("cursor 0 0"));
    const bool offered = pty.output().find("\x1b[?9001h") != std::string::npos;
    EXPECT_EQ(offered, test.last_setting != 0);
    pty.type("q");
    ASSERT_EQ(pty.wait_for_report().how, "exited");
    EXPECT_EQ(last_mode_setting(pty.output(), "9001"), test.last_setting);
  }
}

TEST(PosixConsole, KeysTypedBeforeTheCursorReplyAreKept) {
  PtySession::Options options = with_job_control();
  // The session holds back the reply to the program's cursor query; withheld() gives that reply
  // instead.
  options.answer_queries = false;
  PtySession pty(echo_program, options);
  ASSERT_TRUE(pty.wait_until([&] { return !pty.withheld().empty(); }));
  // The key comes before the reply, so the backend has to keep the key while it looks for the
  // reply.
  pty.type("g" + pty.withheld()); // a key typed while the query is out, then the reply
  EXPECT_TRUE(pty.wait_for_line("cursor 0 0"));
  EXPECT_TRUE(pty.wait_for_line("key 47 22 67 0000"));
}

TEST(PosixConsole, LateCursorReplyIsSwallowed) {
  PtySession::Options options = with_job_control();
  options.answer_queries = false;
  PtySession pty(echo_program, options);
  // The program stops waiting for the reply and takes the cursor as 0 0.
  ASSERT_TRUE(pty.wait_for_line("cursor 0 0")) << "the start does not wait for ever";
  ASSERT_EQ(pty.withheld(), "\x1b[1;1R");
  pty.type("\x1b[3;5R"); // a late reply that would read as Ctrl+F3
  pty.type("g");
  ASSERT_TRUE(pty.wait_for_line("key 47 22 67 0000"));
  // No key record may have come from the reply's bytes, among all lines reported so far.
  for (const std::string& line : pty.lines()) {
    EXPECT_EQ(line.find("key 72"), std::string::npos) << "the reply became F3";
  }
  EXPECT_TRUE(pty.wait_for_text("HELLO"));
  // Row 0 holding only HELLO shows that the late reply's bytes were not echoed onto the screen.
  EXPECT_EQ(pty.trimmed_row(0), "HELLO") << "the reply was shown";
}

TEST(PosixConsole, TypedBytesArriveAsConsoleKeyRecords) {
  EchoSession session;
  session.pty.type("g");
  EXPECT_TRUE(session.pty.wait_for_line("key 47 22 67 0000"));
  session.pty.type("\x1b[1;5A");
  // An escape sequence for a key with a modifier becomes one record with the modifier in the
  // control state.
  EXPECT_TRUE(session.pty.wait_for_line("key 26 48 00 0108"));
  session.pty.type("\x1b");
  EXPECT_TRUE(session.pty.wait_for_line("key 1B 01 1B 0000")) << "a lone Escape";
  session.pty.type("\xc3\xa9");
  EXPECT_TRUE(session.pty.wait_for_line("key 00 00 82 0000")) << "UTF-8 to code page 437";
}

TEST(PosixConsole, ResizeBecomesAWindowBufferSizeRecord) {
  EchoSession session;
  ASSERT_TRUE(session.pty.wait_for_line("cursor 0 2"));
  // The new size has to reach the program as a window-buffer-size record that carries it.
  session.pty.resize(100, 30);
  EXPECT_TRUE(session.pty.wait_for_line("size 100 30"));
}

TEST(PosixConsole, EveryWayOutGivesTheTerminalBack) {
  // The shared ways out, plus abort: the 'a' key makes echo_program abort, which must end the
  // process signaled with SIGABRT.
  std::vector<ExitPath> paths(std::begin(EXIT_PATHS), std::end(EXIT_PATHS));
  paths.push_back({"abort", "a", 0, "signaled", SIGABRT});
  for (const ExitPath& path : paths) {
    SCOPED_TRACE(path.name);
    EchoSession session;
    ASSERT_TRUE(session.ready);
    expect_way_out(session.pty, path);
    // Giving the terminal back must not clear it, so the last picture stays on row 0.
    EXPECT_EQ(session.pty.trimmed_row(0), "HELLOine one") << "the final picture stays";
  }
}

TEST(PosixConsole, CtrlZSuspendsAndResumes) {
  EchoSession session;
  // Ctrl+Z as a typed byte; the program must stop and give back the terminal's modes while
  // stopped.
  session.pty.type("\x1a");
  const PtyReport stopped = session.pty.wait_for_report();
  ASSERT_EQ(stopped.how, "stopped");
  EXPECT_TRUE(stopped.same_modes) << "the terminal is given back while suspended";
  // The screen is wiped before resuming, so HELLO showing again proves the program repainted it.
  session.pty.wipe_screen();
  session.pty.resume();
  EXPECT_TRUE(session.pty.wait_for_text("HELLO")) << "repainted after resuming";
  session.pty.type("g"); // one byte, no Enter: raw mode is back
  EXPECT_TRUE(session.pty.wait_for_line("key 47 22 67 0000"));
  session.pty.type("q");
  const PtyReport ended = session.pty.wait_for_report();
  EXPECT_EQ(ended.how, "exited");
  expect_terminal_restored(session.pty, ended);
}

TEST(PosixConsole, ClosedTerminalEndsTheProcessWithoutSpinning) {
  EchoSession session;
  ASSERT_TRUE(session.pty.wait_for_line("cursor 0 2"));
  // The terminal closes under the program; it must die of SIGHUP within a second and use under 500
  // ms of CPU, not loop on failing reads.
  session.pty.hang_up();
  const PtyReport report = session.pty.wait_for_report(1000);
  EXPECT_EQ(report.how, "signaled");
  EXPECT_EQ(report.value, SIGHUP);
  EXPECT_LT(report.cpu_ms, 500);
}

// Globals because the handler is a plain function taking only the event type; the program sets all
// three in its own process before installing the handler.
std::thread::id main_thread;
std::uint32_t mode_out = 0;
int handler_report_fd = -1;

// Reports the event type and whether it runs on the thread that installed it; it returns true for
// every event.
bool record_control_event(std::uint32_t type) {
  report(handler_report_fd,
         "handler " + std::to_string(type) + " " +
             (std::this_thread::get_id() != main_thread ? "own thread" : "main"));
  return true;
}

TEST(PosixConsole, CloseAndShutdownCallTheHandlerOnAThreadOfItsOwn) {
  const struct {
    int signal;
    const char* line;
  } cases[] = {{SIGTERM, "handler 6 own thread"}, {SIGHUP, "handler 2 own thread"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PtySession pty(
        [](int report_fd) {
          platform_install_default();
          main_thread = std::this_thread::get_id();
          handler_report_fd = report_fd;
          platform().set_ctrl_handler(record_control_event, true);
          report(report_fd, "ready");
          // The main thread only ever sits in idle_wait, so a handler call has to come from
          // elsewhere.
          for (;;) {
            platform().idle_wait(1000);
          }
        },
        with_job_control());
    ASSERT_TRUE(pty.wait_for_line("ready"));
    pty.signal(c.signal);
    EXPECT_TRUE(pty.wait_for_line(c.line));
    const PtyReport report = pty.wait_for_report();
    EXPECT_EQ(report.how, "signaled");
    // Even though the handler returned true, the process still ends signaled by the same signal,
    // with the terminal restored.
    EXPECT_EQ(report.value, c.signal);
    expect_terminal_restored(pty, report);
  }
}

TEST(PosixConsole, WithInputRedirectedTheTerminalsInterruptKeyStillWorks) {
  PtySession::Options options = with_job_control();
  options.stdin_path = "/dev/null";
  PtySession pty(
      [](int) {
        platform_install_default();
        // Input redirected from /dev/null is no console, so reading its mode must fail; exit code
        // 3 marks the case where it did not.
        if (platform().get_console_mode(platform().get_std_handle(StdStream::input), mode_out)) {
          std::exit(3); // input that is not a terminal is not a console
        }
        write_text(0, 0, "HELLO");
        for (;;) {
          platform().idle_wait(1000);
        }
      },
      options);
  ASSERT_TRUE(pty.wait_for_text("HELLO"));
  // The terminal's interrupt character has to raise SIGINT even though the program never reads the
  // terminal, and the "x" before it must not show.
  pty.type("x\x03");
  const PtyReport report = pty.wait_for_report();
  EXPECT_EQ(report.how, "signaled");
  EXPECT_EQ(report.value, SIGINT);
  expect_terminal_restored(pty, report);
  EXPECT_EQ(pty.trimmed_row(0), "HELLO") << "typed keys are not echoed over the picture";
}

TEST(PosixConsole, OutputToAFileGetsTheBytesAndNoEscapeSequence) {
  const std::string path = make_temporary_file("posix_console_out");
  ASSERT_FALSE(path.empty());
  PtySession::Options options = with_job_control();
  options.stdout_path = path;
  PtySession pty(
      [](int) {
        platform_install_default();
        ConsolePlatform& p = platform();
        const ConsoleHandle output = p.get_std_handle(StdStream::output);
        ConsoleBufferInfo info{};
        // With output going to a file, the buffer query must fail; exit code 3 marks the case
        // where it did not.
        if (p.get_screen_buffer_info(output, info)) {
          std::exit(3); // output that is not a terminal is not a console
        }
        std::uint32_t written = 0;
        // Written as it is, so the file must hold exactly these six bytes.
        p.write_file(output, "abc\r\n\a", 6, written);
        // Moving the cursor, beeping and peeking at input must not send anything to the terminal
        // either.
        p.set_cursor_position(output, {3, 3});
        p.beep(1000, 1);
        std::uint32_t count = 0;
        InputRecord record;
        p.peek_input(p.get_std_handle(StdStream::input), &record, 1, count);
        // Exits with 0 only when all six bytes were reported written, and with 4 otherwise.
        std::exit(written == 6 ? 0 : 4);
      },
      options);
  const PtyReport report = pty.wait_for_report();
  EXPECT_EQ(report.how, "exited");
  EXPECT_EQ(report.value, 0);
  EXPECT_TRUE(report.same_modes);
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  EXPECT_EQ(contents.str(), "abc\r\n\a");
  EXPECT_EQ(pty.output().find('\x1b'), std::string::npos) << "nothing sent to the terminal";
  std::remove(path.c_str());
}

} // namespace
