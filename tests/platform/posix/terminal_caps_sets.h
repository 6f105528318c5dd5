// Capability sets the renderer's tests draw with, as terminfo entries give them.
#pragma once

#include "platform/posix/terminal_caps.h"

// xterm and the linux console: every sequence beyond VT100 but synchronized output,
// win32-input-mode and repeating characters.
constexpr TerminalCaps TERMINAL_CAPS_XTERM{.screen = true,
                                           .margins = true,
                                           .row_address = true,
                                           .column_address = true,
                                           .insert_delete_lines = true,
                                           .reverse_index = true,
                                           .erase_chars = true,
                                           .cursor_visibility = true};
