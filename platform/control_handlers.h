// The chain of control handlers a console keeps for set_ctrl_handler, the same on every
// backend that keeps one: newest first, a handler may be registered more than once, a
// removal takes away its newest registration.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/console_platform.h"

// Handlers registered at once, at most (the runtime registers one). The chain lives in
// a fixed array, so registering never allocates and a control event, on a thread of
// its own, never waits for memory.
constexpr std::size_t CONTROL_HANDLERS_MAX = 8;

struct ControlHandlers {
  std::mutex lock;
  std::array<ConsoleCtrlHandler, CONTROL_HANDLERS_MAX> handlers{};
  std::size_t count = 0;
};

// Registers (add) a handler or removes its newest registration. False, with the chain
// unchanged, for a null handler (a console asked to register none is asked for nothing
// it can call), an add to a full chain, and the removal of a handler not registered.
bool control_handlers_set(ControlHandlers& chain, ConsoleCtrlHandler handler, bool add);

// Calls the handlers, newest first, until one returns true; whether one did. They run
// on a copy of the chain taken first, so a handler may change the chain meanwhile.
bool control_handlers_call(ControlHandlers& chain, std::uint32_t control_type);

std::size_t control_handlers_count(ControlHandlers& chain);
