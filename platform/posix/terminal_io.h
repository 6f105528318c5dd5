// The real terminal beneath the terminal backend: raw mode on and off, the bytes that
// set and undo the program's terminal modes, and writing to it.
//
// What restoring the terminal needs is kept in static storage, set once at start, so
// that a signal handler can restore it with async-signal-safe calls alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

struct TerminalSize {
  std::int16_t width = 0;
  std::int16_t height = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The largest console the terminal backend keeps, as a console has a largest screen
// buffer: whatever size a terminal reports, the console's memory and the work of an
// update stay bounded.
constexpr int CONSOLE_COLUMNS_MAX = 1024;
constexpr int CONSOLE_ROWS_MAX = 1024;

// The terminal's columns and rows, each at most its bound above; false when fd is not
// a terminal or reports no size.
bool terminal_size(int fd, TerminalSize& size);

// Writes every byte, across partial writes and interrupted calls; false when the
// terminal refuses (it was closed, for one). Async-signal-safe.
bool terminal_write(int fd, const char* bytes, std::size_t count);
bool terminal_write(int fd, std::string_view bytes);

// A descriptor of its own for reading the terminal behind fd, opened again by name:
// non-blocking, so that it is read until it has nothing without asking first, and
// closed on exec. The descriptor the program was given keeps its status flags, which
// it shares with whoever started the program. -1 when the terminal has no name that
// opens it.
int terminal_open_reader(int fd);

// Records the terminals to take: input_fd and output_fd are -1 when that side is not a
// terminal; one terminal behind both is taken once. Saves their settings; the
// enter bytes go to the output terminal after raw mode is set, the leave bytes when
// it is given back. Call once, before any of the calls below.
void terminal_setup(int input_fd, int output_fd, std::string_view enter_bytes,
                    std::string_view leave_bytes);

// Replaces the leave bytes, as when the terminal's size that they carry changed.
// Call from the program's thread: signals are held off meanwhile, so a handler never
// writes half of the old bytes and half of the new.
void terminal_set_leave_bytes(std::string_view leave_bytes);

// Raw mode on every terminal taken; nothing once released. Async-signal-safe.
void terminal_enter_raw();
// terminal_enter_raw, then the enter bytes. Async-signal-safe.
void terminal_enter();
// The leave bytes written and the saved settings back. The bytes go out only as far
// as the terminal takes them within half a second: one that stopped reading never
// holds the caller. Async-signal-safe.
void terminal_leave();
// terminal_leave for good: later enters do nothing. Async-signal-safe; the
// threads that write to the terminal hold terminal_lock() around this call.
void terminal_release();
bool terminal_released();

// Held by a thread while it writes an update or gives the terminal back, so that the
// bytes of the two never interleave. Timed: a writer stuck on a terminal that stopped
// reading holds it, and giving the terminal back waits for it only so long.
std::timed_mutex& terminal_lock();

// For tests: forgets every terminal taken (the settings are not restored).
void terminal_io_reset();
