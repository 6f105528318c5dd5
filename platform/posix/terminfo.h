// A reader of the compiled terminfo format (the legacy layout and the one with 32-bit
// numbers, both with their extended section): only the string capabilities, which are
// all the terminal backend asks about.
#pragma once

#include <map>
#include <string>
#include <string_view>

struct TerminfoEntry {
  // Present string capabilities by their short name ("cup", "vpa", or an extended
  // name such as "Sync"), with their values as stored. Only the standard ones in
  // terminfo.cpp's table are kept; every extended one is.
  std::map<std::string, std::string, std::less<>> strings;

  bool has(std::string_view name) const { return strings.find(name) != strings.end(); }
  // The value, or empty when the capability is absent.
  std::string_view get(std::string_view name) const;
};

// Parses a compiled entry; false when the bytes are not one.
bool terminfo_parse(std::string_view file, TerminfoEntry& entry);

// Looks the terminal name up where terminfo databases live: $TERMINFO, ~/.terminfo,
// each directory of $TERMINFO_DIRS (an empty one standing for the system's), then
// /etc/terminfo, /lib/terminfo and /usr/share/terminfo; false when no readable entry
// is found. A name with a '/' or starting with '.' is never looked up.
bool terminfo_load(std::string_view name, TerminfoEntry& entry);
