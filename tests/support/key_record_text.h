// A key record as one line of text, so that tests compare lists of records and a
// failure shows at a glance which field differs.
#pragma once

#include <cstdio>
#include <string>

#include "platform/console_platform.h"

inline std::string record_text(bool down, unsigned vk, unsigned scan, unsigned ch, unsigned state) {
  char text[64];
  std::snprintf(text, sizeof text, "%s vk=%02X scan=%02X ch=%02X state=%03X",
                down ? "down" : "up  ", vk, scan, ch, state);
  return text;
}

inline std::string record_text(const KeyEventRecord& key) {
  return record_text(key.key_down, key.virtual_key, key.virtual_scan, key.ascii_char,
                     key.control_state);
}
