// The queue that holds key codes until they are polled, filled by the pump from the
// console's key events or from redirected standard input.
#pragma once

#include <cstdint>

#include "input/key_code.h"

constexpr int KEY_QUEUE_SLOTS = 512; // holds at most 511 codes

// Drains every pending console event into the queue; registers the control handler
// (and key_handler_remove as an exit handler) on its first run. Never blocks.
void key_queue_pump();
// Appends at the tail; a full queue drops its oldest code. Safe to call from the
// control handler's thread.
void key_queue_append(KeyCode code);
// Pumps, then the oldest code without removing it, or KEY_NONE.
KeyCode key_queue_peek();
// Pumps, then removes and returns the oldest code (pumping once more), or KEY_NONE.
KeyCode key_queue_take();

// The registered control handler: queues KEY_CLOSE_REQUEST for close, log-off and
// shut-down and returns true; false for every other event.
bool console_ctrl_handler(std::uint32_t control_type);
// Exit handler: unregisters the control handler if it was registered.
void key_handler_remove();

// For tests: empties the queue, clears the composition and forgets the control
// handler (its exit routine stays registered: once a process).
void key_reset();
