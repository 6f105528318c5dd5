// The console device's input: standard input that is not a console, read in text
// mode through one buffer, and the choice of how the device reads.
#pragma once

#include <cstdint>

#include "runtime/rt_files.h"

// Says that a source has no more characters; never a character.
constexpr std::int32_t INPUT_END = -1;

// True when standard input is not a console; tested afresh on every call.
bool input_is_redirected();

// Starts the console device and, the first time, chooses how it reads.
void console_input_prepare();

// The console device's read when standard input is not a console (text mode: CR LF
// arrives as LF). Fills the rest of the n wanted bytes with zeros; count becomes the
// number read. Returns 0.
std::int32_t stdin_read(FileEntry* device, std::uint8_t* buffer, std::uint32_t& count);

// One byte through the console's file entry (a byte put back comes first), or
// INPUT_END at the end of input. Prepares the console device first, so that keys and
// the input statement read the same bytes in the same order.
std::int32_t stdin_device_next_byte();

// True once standard input has ended: a read found no more bytes and none is
// buffered.
bool stdin_device_at_end();
// True once redirected standard input has ended and nothing put back remains.
bool input_stdin_ended();

// Forgets the buffered bytes and the end of input.
void stdin_device_reset();
