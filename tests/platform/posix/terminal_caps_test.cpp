// Terminal capabilities from a name and a compiled terminfo entry, the entries written
// here byte by byte in both compiled layouts, and where entries are looked up.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminfo.h"
#include "tests/platform/posix/terminal_caps_sets.h"

namespace {

// A compiled entry: standard strings by index, extended strings by name, one number
// and one extended boolean so that every section and its alignment is present.
struct EntrySource {
  std::map<int, std::string> strings;
  std::map<std::string, std::string> extended;
  bool numbers_32 = false;
};

void put16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

std::string compile(const EntrySource& source) {
  const std::string names = "test|a terminal written by the test";
  const int string_count = source.strings.empty() ? 0 : source.strings.rbegin()->first + 1;
  std::string table;
  std::vector<int> offsets(static_cast<std::size_t>(string_count), -1);
  for (const auto& [index, value] : source.strings) {
    offsets[static_cast<std::size_t>(index)] = static_cast<int>(table.size());
    table += value + '\0';
  }
  std::string out;
  put16(out, source.numbers_32 ? 01036 : 0432);
  put16(out, static_cast<int>(names.size() + 1));
  put16(out, 2); // booleans
  put16(out, 1); // numbers
  put16(out, string_count);
  put16(out, static_cast<int>(table.size()));
  out += names + '\0';
  out += std::string("\1\0", 2);
  if (out.size() % 2 != 0) {
    out += '\0';
  }
  put16(out, 80);
  if (source.numbers_32) {
    put16(out, 0);
  }
  for (const int offset : offsets) {
    put16(out, offset);
  }
  out += table;
  if (out.size() % 2 != 0) {
    out += '\0';
  }
  // Extended: one boolean "AX", the strings; values first in the table, then names.
  std::string values;
  std::string ext_names = "AX";
  ext_names += '\0';
  std::vector<int> value_offsets;
  std::vector<int> name_offsets = {0};
  for (const auto& [name, value] : source.extended) {
    value_offsets.push_back(static_cast<int>(values.size()));
    values += value + '\0';
    name_offsets.push_back(static_cast<int>(ext_names.size()));
    ext_names += name + '\0';
  }
  const auto count = static_cast<int>(source.extended.size());
  put16(out, 1);
  put16(out, 0);
  put16(out, count);
  put16(out, 2 * count + 1);
  put16(out, static_cast<int>(values.size() + ext_names.size()));
  out += '\1';
  out += '\0'; // to an even offset
  for (const int offset : value_offsets) {
    put16(out, offset);
  }
  for (const int offset : name_offsets) {
    put16(out, offset);
  }
  return out + values + ext_names;
}

// The standard string indexes of the compiled format.
constexpr int CSR = 3, HPA = 8, CUP = 10, CIVIS = 13, CNORM = 16, ECH = 37, DL = 106, IL = 110,
              VPA = 127, RI = 130;

EntrySource xterm_like() {
  return {{{CSR, "\x1b[%i%p1%d;%p2%dr"},
           {HPA, "\x1b[%i%p1%dG"},
           {CUP, "\x1b[%i%p1%d;%p2%dH"},
           {CIVIS, "\x1b[?25l"},
           {CNORM, "\x1b[?12l\x1b[?25h"},
           {ECH, "\x1b[%p1%dX"},
           {DL, "\x1b[%p1%dM"},
           {IL, "\x1b[%p1%dL"},
           {VPA, "\x1b[%i%p1%dd"},
           {RI, "\x1bM"}},
          {{"BE", "\x1b[?2004h"}, {"kxIN", "\x1b[I"}}};
}

TEST(TerminalCapsTest, DecidedFromTheNameAndTheEntry) {
  constexpr TerminalCaps XTERM = TERMINAL_CAPS_XTERM;
  const auto with = [](TerminalCaps caps, bool TerminalCaps::*flag, bool value) {
    caps.*flag = value;
    return caps;
  };
  EntrySource synced = xterm_like();
  synced.extended["Sync"] = "\x1bP=%p1%ds\x1b\\";
  EntrySource wide_numbers = xterm_like();
  wide_numbers.numbers_32 = true;
  EntrySource screen = xterm_like();
  screen.strings.erase(ECH);
  screen.strings[CNORM] = "\x1b[34h\x1b[?25h";
  EntrySource linux_console = xterm_like();
  linux_console.strings[CIVIS] = "\x1b[?25l\x1b[?1c";
  linux_console.strings[CNORM] = "\x1b[?25h\x1b[?0c";
  const EntrySource vt100{
      {{CSR, "\x1b[%i%p1%d;%p2%dr"}, {CUP, "\x1b[%i%p1%d;%p2%dH$<5>"}, {RI, "\x1bM$<5>"}}, {}};
  EntrySource no_addressing = xterm_like();
  no_addressing.strings.erase(CUP);
  EntrySource other_addressing = xterm_like();
  other_addressing.strings[CUP] = "\x1b=%p1%' '%+%c%p2%' '%+%c"; // an ADM-3A
  EntrySource other_lines = xterm_like();
  other_lines.strings[IL] = "\x1b[%p1%dL$<2*>";
  other_lines.strings[DL] = "\x1b[%p1%dP";
  struct Case {
    const char* name;
    const char* term;
    std::optional<EntrySource> entry;
    bool windows_terminal;
    TerminalCaps want;
  };
  const Case cases[] = {
      {"TERM unset", nullptr, std::nullopt, false, {}},
      {"TERM empty", "", std::nullopt, false, {}},
      {"dumb, even with an entry", "dumb", xterm_like(), false, {}},
      {"a name without an entry", "fancy-term", std::nullopt, false, TERMINAL_CAPS_VT100},
      {"xterm", "xterm-256color", xterm_like(), false, XTERM},
      {"xterm, 32-bit numbers", "xterm-direct", wide_numbers, false, XTERM},
      {"an entry with synchronized output", "foot", synced, false,
       with(XTERM, &TerminalCaps::synchronized, true)},
      {"in Windows Terminal", "xterm-256color", xterm_like(), true,
       with(XTERM, &TerminalCaps::win32_input, true)},
      {"screen", "screen", screen, false, with(XTERM, &TerminalCaps::erase_chars, false)},
      {"linux console", "linux", linux_console, false, XTERM},
      {"vt100 with padding", "vt100", vt100, false,
       with(TERMINAL_CAPS_VT100, &TerminalCaps::reverse_index, true)},
      {"no cursor addressing", "glass", no_addressing, false, {}},
      {"cursor addressing of another kind", "adm3a", other_addressing, false, {}},
      {"line insertion of another kind", "odd", other_lines, false,
       with(XTERM, &TerminalCaps::insert_delete_lines, false)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TerminfoEntry entry;
    if (test.entry) {
      ASSERT_TRUE(terminfo_parse(compile(*test.entry), entry));
    }
    EXPECT_EQ(terminal_caps_decide(test.term, test.entry ? &entry : nullptr, test.windows_terminal),
              test.want);
  }
}

TEST(TerminalCapsTest, EntriesAreReadWholeOrNotAtAll) {
  EntrySource source = xterm_like();
  source.extended["Sync"] = "sync";
  const std::string bytes = compile(source);
  TerminfoEntry entry;
  ASSERT_TRUE(terminfo_parse(bytes, entry));
  EXPECT_EQ(entry.get("cup"), "\x1b[%i%p1%d;%p2%dH");
  EXPECT_EQ(entry.get("Sync"), "sync");
  EXPECT_EQ(entry.get("BE"), "\x1b[?2004h");
  EXPECT_FALSE(entry.has("AX")); // a boolean, not a string
  EXPECT_FALSE(entry.has("rep"));
  // Cut anywhere in the standard part, or with a bad magic, it is not an entry.
  for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{12}, std::size_t{60}}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(terminfo_parse(bytes.substr(0, length), entry));
  }
  std::string bad = bytes;
  bad[0] = 'x';
  EXPECT_FALSE(terminfo_parse(bad, entry));
}

// A damaged extended section is dropped whole and the standard part stands: one cut
// short, and one whose string offsets share a long value to claim more than its table
// holds (read as it claims, an entry of a few kilobytes could cost gigabytes).
TEST(TerminalCapsTest, DamagedExtendedSectionsAreDropped) {
  EntrySource source = xterm_like();
  source.extended = {{"BE", "b"}, {"Sync", std::string(40, 's')}};
  const std::string whole = compile(source);
  // The table ends the entry: BE's value, Sync's, then the names AX, BE and Sync;
  // before it the two value offsets and the three name offsets.
  const std::size_t table_size = 2 + 41 + 3 + 3 + 5;
  const std::size_t be_offset_at = whole.size() - table_size - 2 * 3 - 2 * 2;
  std::string shared = whole;
  shared[be_offset_at] = '\2'; // BE's value at Sync's
  struct Case {
    const char* name;
    std::string bytes;
    bool extended;
  };
  const Case cases[] = {
      {"whole", whole, true},
      {"cut short", whole.substr(0, whole.size() - 1), false},
      {"a value shared", shared, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TerminfoEntry entry;
    ASSERT_TRUE(terminfo_parse(test.bytes, entry));
    EXPECT_EQ(entry.get("cup"), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(entry.has("Sync"), test.extended);
    EXPECT_EQ(entry.has("BE"), test.extended);
  }
}

// The entries the system's own compiler wrote, where they are installed (ncurses-base
// has them on Debian): the reader must read them as infocmp does.
TEST(TerminalCapsTest, TheSystemsEntriesReadAsTheyAre) {
  const auto caps = [](bool vpa_cha_lines, bool ech, bool civis) {
    TerminalCaps c = TERMINAL_CAPS_VT100;
    c.row_address = c.column_address = c.insert_delete_lines = vpa_cha_lines;
    c.reverse_index = true;
    c.erase_chars = ech;
    c.cursor_visibility = civis;
    return c;
  };
  struct Case {
    const char* term;
    TerminalCaps want;
  };
  const Case cases[] = {
      {"xterm-256color", caps(true, true, true)}, {"linux", caps(true, true, true)},
      {"vt100", caps(false, false, false)},       {"screen", caps(true, false, true)},
      {"tmux-256color", caps(true, false, true)}, {"dumb", {}}};
  int found = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.term);
    TerminfoEntry entry;
    if (!terminfo_load(test.term, entry)) {
      continue;
    }
    ++found;
    EXPECT_EQ(terminal_caps_decide(test.term, &entry, false), test.want);
  }
  if (found == 0) {
    GTEST_SKIP() << "no terminfo database on this system";
  }
}

// Where entries are looked up, in order, with the environment set for each case.
class TerminfoSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("terminfo-test-" + std::to_string(getpid()));
    for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name,
                          value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::filesystem::remove_all(root_);
  }
  // Writes an entry whose cup is `cup` at root/dir/folder/name.
  std::string put(const std::string& dir, const std::string& folder, const std::string& name,
                  const std::string& cup) {
    const std::filesystem::path path = root_ / dir / folder;
    std::filesystem::create_directories(path);
    EntrySource source;
    source.strings[CUP] = cup;
    std::ofstream(path / name, std::ios::binary) << compile(source);
    return (root_ / dir).string();
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(TerminfoSearchTest, OwnDirectoryHomeThenTheListedOnes) {
  const std::string own = put("own", "q", "qterm", "own");
  const std::string home = put("home/.terminfo", "71", "qterm", "home"); // 'q' in hex
  const std::string listed = put("listed", "q", "qterm", "listed");
  put("listed", "q", "qonly", "listed only");
  setenv("HOME", (root_ / "home").c_str(), 1);
  setenv("TERMINFO_DIRS", ("/nonexistent::" + listed).c_str(), 1);
  struct Case {
    const char* name;
    const char* terminfo; // null: unset
    const char* term;
    const char* want_cup; // null: not found
  };
  const Case cases[] = {
      {"$TERMINFO first", own.c_str(), "qterm", "own"},
      {"then ~/.terminfo, under the letter's hex code", nullptr, "qterm", "home"},
      {"then $TERMINFO_DIRS", nullptr, "qonly", "listed only"},
      {"nowhere", nullptr, "qnothing", nullptr},
      {"a name with a slash", own.c_str(), "../own/q/qterm", nullptr},
      {"a name starting with a dot", own.c_str(), ".qterm", nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.terminfo != nullptr) {
      setenv("TERMINFO", test.terminfo, 1);
    } else {
      unsetenv("TERMINFO");
    }
    TerminfoEntry entry;
    const bool found = terminfo_load(test.term, entry);
    EXPECT_EQ(found, test.want_cup != nullptr);
    if (found && test.want_cup != nullptr) {
      EXPECT_EQ(entry.get("cup"), test.want_cup);
    }
  }
}

} // namespace
