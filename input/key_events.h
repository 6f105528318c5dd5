// One console key event to a key code, with Alt and numeric-keypad composition.
#pragma once

#include "input/key_code.h"
#include "platform/console_platform.h"

// Translates the event; a key-up may deliver a composed character. The code for the
// queue, or KEY_NONE when the event gives none.
KeyCode key_handle_event(const KeyEventRecord& event);

// Drops a composition in progress.
void key_composition_reset();
