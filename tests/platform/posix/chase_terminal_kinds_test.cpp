// The chase program on terminals that differ from the usual: one that cannot address
// its cursor, and ones that do not answer the cursor query or answer it counting
// from 0.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/pty_session.h"

namespace {

#ifdef CHASE_BINARY

constexpr const char* PROMPT = "Difficulty (1-10):";

void run_chase(int report_fd) {
  close(report_fd);
  execl(CHASE_BINARY, CHASE_BINARY, static_cast<char*>(nullptr));
  _exit(127);
}

std::size_t count_of(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

TEST(ChaseTerminalKinds, DumbTerminalGetsNoEscapeByteAndStillPlays) {
  const char* const terms[] = {"dumb", ""}; // "": TERM unset
  for (const char* term : terms) {
    SCOPED_TRACE(*term != '\0' ? term : "unset");
    PtySession::Options options;
    options.term = term;
    options.answer_queries = false;
    PtySession pty(run_chase, options);
    ASSERT_TRUE(pty.wait_until([&] { return pty.output().find(PROMPT) != std::string::npos; }));
    pty.type("1\r");
    ASSERT_TRUE(pty.wait_until([&] { return count_of(pty.output(), 'K') >= 1; }));
    // Every key is a turn that prints the markers again (the pursuit rules may print
    // them more than once in a turn, so the count only has to grow).
    for (const char* key : {"h", "g"}) {
      pty.wait_quiet(100, 2000);
      const std::size_t before = count_of(pty.output(), 'K');
      pty.type(key);
      EXPECT_TRUE(pty.wait_until([&] { return count_of(pty.output(), 'K') > before; })) << key;
    }
    pty.type("q");
    const PtyReport report = pty.wait_for_report();
    EXPECT_EQ(report.how, "exited");
    EXPECT_EQ(report.value, 0);
    EXPECT_TRUE(report.same_modes);
    EXPECT_EQ(pty.output().find('\x1b'), std::string::npos) << "an escape sequence was sent";
    EXPECT_EQ(pty.withheld(), "") << "the terminal was queried";
  }
}

// The game started three lines down: whatever the cursor reply, the board lands on
// its rows, the shell's lines cleared away.
TEST(ChaseTerminalKinds, BoardLandsOnItsRowsWhateverTheCursorReply) {
  struct Case {
    const char* name;
    const char* reply; // typed once the query is out; null: none ever
  };
  const Case cases[] = {{"a reply", "\x1b[4;1R"},
                        {"no reply", nullptr},
                        {"a reply counting from 0", "\x1b[3;0R"},
                        {"a reply of 0;0", "\x1b[0;0R"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PtySession::Options options;
    options.answer_queries = false;
    PtySession pty(run_chase, options);
    pty.show("$ one\r\n$ two\r\n$ chase\r\n");
    ASSERT_TRUE(pty.wait_until([&] { return !pty.withheld().empty(); }));
    if (test.reply != nullptr) {
      pty.type(test.reply);
    }
    ASSERT_TRUE(pty.wait_until([&] {
      for (int row = 1; row <= 25; ++row) {
        if (pty.trimmed_row(row - 1).find(PROMPT) != std::string::npos) {
          return true;
        }
      }
      return false;
    }));
    pty.type("1\r");
    ASSERT_TRUE(pty.wait_until([&] { return pty.trimmed_row(20).find('K') == 19; }));
    pty.wait_quiet(100, 2000);
    EXPECT_EQ(pty.trimmed_row(0).find_first_not_of(' '), std::string::npos) << pty.trimmed_row(0);
    for (int row = 2; row <= 20; ++row) {
      SCOPED_TRACE(row);
      const std::string text = pty.trimmed_row(row - 1);
      if (row % 2 == 0) {
        EXPECT_EQ(text.substr(0, 10), std::string(10, ' '));
        EXPECT_LE(text.size(), 30u);
        EXPECT_EQ(text.find_first_not_of("- ", 10), std::string::npos) << text;
      } else {
        EXPECT_EQ(text.find_first_not_of(" D"), std::string::npos) << text;
      }
    }
    EXPECT_EQ(pty.cursor(), (std::pair{21, 0}));
    pty.type("q");
    EXPECT_EQ(pty.wait_for_report().how, "exited");
  }
}

// The bytes after the last update undo only what the program set, cut nothing short
// with CAN (some terminals swallow the byte after it) and give the scroll margins in
// full.
TEST(ChaseTerminalKinds, ExitUndoesOnlyWhatWasSet) {
  struct Case {
    const char* term;
    bool hides_cursor; // its entry has cursor visibility
  };
  const Case cases[] = {{"xterm-256color", true}, {"vt100", false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.term);
    PtySession::Options options;
    options.term = test.term;
    PtySession pty(run_chase, options);
    ASSERT_TRUE(pty.wait_until([&] { return pty.output().find(PROMPT) != std::string::npos; }));
    pty.type("1\r");
    ASSERT_TRUE(pty.wait_until([&] { return pty.trimmed_row(20).find('K') != std::string::npos; }));
    pty.type("q");
    ASSERT_EQ(pty.wait_for_report().how, "exited");
    const std::string& out = pty.output();
    EXPECT_EQ(out.find('\x18'), std::string::npos) << "CAN sent";
    EXPECT_EQ(out.find("\x1b[r"), std::string::npos) << "margins left to their defaults";
    EXPECT_EQ(out.find("?2026"), std::string::npos) << "synchronized output never begun";
    EXPECT_EQ(out.find("?9001"), std::string::npos) << "win32-input-mode never set";
    EXPECT_EQ(out.find("?25") != std::string::npos, test.hides_cursor);
    const std::size_t leave = out.rfind("\x1b"
                                        "7\x1b[1;25r\x1b"
                                        "8");
    ASSERT_NE(leave, std::string::npos) << "scroll margins not reset";
    EXPECT_EQ(out.find("\x1b[?7h", leave), leave + 11) << "auto-wrap not back on right after";
  }
}

// Whether the program repeats characters (REP) follows what the second cursor reply,
// after a space and a request to repeat it twice, says the terminal did.
TEST(ChaseTerminalKinds, RepeatsCharactersOnlyWhereTheTerminalShowedItDoes) {
  struct Case {
    const char* name;
    const char* first_reply;
    const char* second_reply; // null: none
    bool probed;
    bool repeats;
  };
  const Case cases[] = {
      {"the cursor three columns on", "\x1b[2;1R", "\x1b[2;4R", true, true},
      {"the cursor one column on", "\x1b[2;1R", "\x1b[2;2R", true, false},
      {"no second reply", "\x1b[2;1R", nullptr, true, false},
      {"too near the right edge to ask", "\x1b[2;79R", nullptr, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PtySession::Options options;
    options.answer_queries = false;
    PtySession pty(run_chase, options);
    ASSERT_TRUE(pty.wait_until([&] { return !pty.withheld().empty(); }));
    const std::size_t asked = pty.withheld().size();
    pty.type(test.first_reply);
    if (test.second_reply != nullptr) {
      ASSERT_TRUE(pty.wait_until([&] { return pty.withheld().size() > asked; }));
      pty.type(test.second_reply);
    }
    // The prompt may wrap at the right edge.
    ASSERT_TRUE(pty.wait_until([&] { return pty.output().find("(1-10)") != std::string::npos; }));
    const std::size_t start = pty.output().size();
    pty.type("1\r"); // two gaps a row: runs of "-" long enough to repeat
    ASSERT_TRUE(pty.wait_until([&] { return count_of(pty.output().substr(start), 'K') >= 1; }));
    EXPECT_EQ(pty.output().find(" \x1b[2b") != std::string::npos, test.probed);
    const std::string board = pty.output().substr(start);
    bool repeated = false;
    for (std::size_t at = board.find("\x1b["); at != std::string::npos;
         at = board.find("\x1b[", at + 1)) {
      const std::size_t end = board.find_first_not_of("0123456789;", at + 2);
      repeated = repeated || (end != std::string::npos && board[end] == 'b');
    }
    EXPECT_EQ(repeated, test.repeats);
    pty.type("q");
    EXPECT_EQ(pty.wait_for_report().how, "exited");
  }
}

#endif

} // namespace
