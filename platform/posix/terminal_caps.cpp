/*
 * Decides what the output terminal can do: terminal_caps_from_environment reads $TERM and
 * WT_SESSION, terminal_caps_for loads the name's terminfo entry, and terminal_caps_decide compares
 * each capability's string, with its padding removed, to the sequence the renderer sends.
 */
#include "platform/posix/terminal_caps.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A value without its padding ("$<5>"), which only slow hardware needed.
std::string unpadded(std::string_view value) {
  std::string out;
  while (!value.empty()) {
    const std::size_t pad = value.find("$<");
    // A "$<" with no closing '>' is not padding: the rest is kept as it stands. For "AB$<5>C", the
    // first pass keeps "AB" and the second keeps "C", giving "ABC".
    const std::size_t close = pad == std::string_view::npos ? pad : value.find('>', pad);
    if (close == std::string_view::npos) {
      out += value;
      break;
    }
    out += value.substr(0, pad);
    value.remove_prefix(close + 1);
  }
  return out;
}

bool gives(const TerminfoEntry& entry, std::string_view name, std::string_view sequence) {
  return entry.has(name) && unpadded(entry.get(name)) == sequence;
}

// Looks for the sequence inside the value, so an entry that sends more around it still counts.
bool contains(const TerminfoEntry& entry, std::string_view name, std::string_view sequence) {
  return unpadded(entry.get(name)).find(sequence) != std::string::npos;
}

} // namespace

TerminalCaps terminal_caps_decide(const char* term, const TerminfoEntry* entry,
                                  bool windows_terminal) {
  // No name, an empty name or "dumb" leaves every capability false, so the terminal gets raw bytes
  // only.
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    return {};
  }
  if (entry == nullptr) {
    return TERMINAL_CAPS_VT100;
  }
  TerminalCaps caps;
  // A terminal that addresses the cursor some other way is no ANSI terminal.
  caps.screen = gives(*entry, "cup", "\x1b[%i%p1%d;%p2%dH");
  // Without cursor addressing, every other capability stays false.
  if (!caps.screen) {
    return caps;
  }
  caps.margins = gives(*entry, "csr", "\x1b[%i%p1%d;%p2%dr");
  caps.row_address = gives(*entry, "vpa", "\x1b[%i%p1%dd");
  caps.column_address = gives(*entry, "hpa", "\x1b[%i%p1%dG");
  caps.insert_delete_lines =
      gives(*entry, "il", "\x1b[%p1%dL") && gives(*entry, "dl", "\x1b[%p1%dM");
  caps.reverse_index = gives(*entry, "ri", "\x1bM");
  caps.erase_chars = gives(*entry, "ech", "\x1b[%p1%dX");
  caps.cursor_visibility =
      contains(*entry, "civis", "\x1b[?25l") && contains(*entry, "cnorm", "\x1b[?25h");
  caps.synchronized = entry->has("Sync");
  caps.win32_input = windows_terminal;
  return caps;
}

TerminalCaps terminal_caps_for(const char* term, bool windows_terminal) {
  TerminfoEntry entry;
  const bool found = term != nullptr && terminfo_load(term, entry);
  return terminal_caps_decide(term, found ? &entry : nullptr, windows_terminal);
}

TerminalCaps terminal_caps_from_environment() {
  const char* session = std::getenv("WT_SESSION");
  // An empty WT_SESSION counts as not Windows Terminal.
  return terminal_caps_for(std::getenv("TERM"), session != nullptr && *session != '\0');
}
