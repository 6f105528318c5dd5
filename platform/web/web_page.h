// The page around the web console: the calls the console makes of its page's script.
// The page's script supplies them; each returns at once except page_wait.
#pragma once

#include <cstdint>

extern "C" {

// Makes the console area rows rows high, takes its key and paste events from now on
// and gives it focus. The page may size the console's window to its room before it
// returns, and whenever that room changes later (web_resize).
void page_start(int rows);
// Row (0-based, within the window) is to show this HTML from the next frame on.
void page_row(int row, const char* html, std::uint32_t length);
// The cursor as the next frame shows it: its cell within the window, whether it shows
// and how much of the cell it fills (percent).
void page_cursor(int row, int column, int visible, int size);
// Yields to the page's event loop until timeout_ms have passed (no limit when
// negative) or, with wake_on_input, until input arrives, whichever is first.
void page_wait(int timeout_ms, int wake_on_input);
// Starts a tone of the frequency for duration_ms, or nothing where the page may not
// make a sound yet; it does not wait for the tone.
void page_tone(std::uint32_t frequency_hz, std::uint32_t duration_ms);
// The page's monotonic clock, in milliseconds.
double page_now();
// A key record went into the console's input (for the page's key trace).
void page_key_queued(int down, int repeat, int virtual_key, int scan, int ch, std::uint32_t state);
}
