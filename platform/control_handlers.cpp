// The control-handler chain.
#include "platform/control_handlers.h"

bool control_handlers_set(ControlHandlers& chain, ConsoleCtrlHandler handler, bool add) {
  if (handler == nullptr) {
    return false;
  }
  // The lock is held for the whole change, so a concurrent call sees the chain either before or
  // after it.
  const std::lock_guard guard(chain.lock);
  if (add) {
    if (chain.count == CONTROL_HANDLERS_MAX) {
      return false;
    }
    chain.handlers[chain.count++] = handler;
    return true;
  }
  // The search starts at the newest end and leaves found one past the match; removing a from a, b,
  // a finds index 2, shifts nothing and leaves a, b.
  std::size_t found = chain.count;
  while (found > 0 && chain.handlers[found - 1] != handler) {
    --found;
  }
  if (found == 0) {
    return false;
  }
  for (std::size_t i = found; i < chain.count; ++i) {
    chain.handlers[i - 1] = chain.handlers[i];
  }
  --chain.count;
  return true;
}

bool control_handlers_call(ControlHandlers& chain, std::uint32_t control_type) {
  std::array<ConsoleCtrlHandler, CONTROL_HANDLERS_MAX> handlers{};
  std::size_t count = 0;
  {
    // Only the copy is taken under the lock, so a handler that registers or removes one does not
    // deadlock.
    const std::lock_guard guard(chain.lock);
    handlers = chain.handlers;
    count = chain.count;
  }
  while (count > 0) {
    // The pre-decrement calls the newest handler first.
    if (handlers[--count](control_type)) {
      return true;
    }
  }
  return false;
}

std::size_t control_handlers_count(ControlHandlers& chain) {
  const std::lock_guard guard(chain.lock);
  return chain.count;
}
