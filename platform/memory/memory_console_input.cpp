// The scripted test console's input side: the input script that fills the record
// queue, the scripted standard input, the key mapping and the control handlers.
#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/memory/memory_console.h"

namespace {

// Empty peeks in a row, with no input queued and no time passing in between, after
// which a busy poll can only be waiting for input that the script never supplies.
constexpr std::uint64_t BUSY_POLL_LIMIT = 1'000'000;

} // namespace

// --- Input script ----------------------------------------------------------------

void MemoryConsole::queue_key(bool down, std::uint16_t vk, std::uint16_t scan, std::uint8_t ch,
                              std::uint32_t state, std::uint16_t repeat) {
  InputRecord record;
  record.event_type = EVENT_KEY;
  record.key = {down, repeat, vk, scan, ch, state};
  queue_record(record);
}

void MemoryConsole::queue_named_key(bool down, ConsoleKey key, std::uint32_t modifiers,
                                    std::uint16_t repeat) {
  const KeyStroke stroke = us_named_stroke(key, modifiers, down);
  queue_key(down, stroke.virtual_key, stroke.scan, stroke.ch, stroke.state, repeat);
}

void MemoryConsole::type_text(std::string_view text) {
  for (const char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
    case '\r':
    case '\n':
      press_key(ConsoleKey::enter);
      continue;
    case 8:
      press_key(ConsoleKey::backspace);
      continue;
    case 9:
      press_key(ConsoleKey::tab);
      continue;
    case 27:
      press_key(ConsoleKey::escape);
      continue;
    default:
      break;
    }
    KeyStroke stroke;
    if (us_char_stroke(ch, 0, stroke)) {
      // A shifted character comes between the Shift key's own down and up records.
      const bool shifted = (stroke.state & KEYSTATE_SHIFT) != 0;
      if (shifted) {
        key_down(ConsoleKey::shift);
      }
      queue_key(true, stroke.virtual_key, stroke.scan, stroke.ch, stroke.state);
      queue_key(false, stroke.virtual_key, stroke.scan, stroke.ch, stroke.state);
      if (shifted) {
        key_up(ConsoleKey::shift, KEYSTATE_SHIFT);
      }
    } else if (ch >= 1 && ch <= 26) {
      // The other control characters are typed as Ctrl with their letter.
      key_down(ConsoleKey::control);
      press_char(static_cast<char>('a' + ch - 1), KEYSTATE_LEFT_CTRL);
      key_up(ConsoleKey::control, KEYSTATE_LEFT_CTRL);
    } else {
      // Characters no key types (bytes 128 to 255 among them) arrive the way a
      // console delivers composed or pasted text: no key code, no scan code.
      queue_key(true, 0, 0, ch, 0);
      queue_key(false, 0, 0, ch, 0);
    }
  }
}

void MemoryConsole::press_key(ConsoleKey key, std::uint32_t modifiers) {
  queue_named_key(true, key, modifiers, 1);
  queue_named_key(false, key, modifiers, 1);
}

void MemoryConsole::key_down(ConsoleKey key, std::uint32_t modifiers, std::uint16_t repeat) {
  queue_named_key(true, key, modifiers, repeat);
}

void MemoryConsole::key_up(ConsoleKey key, std::uint32_t modifiers) {
  queue_named_key(false, key, modifiers, 1);
}

void MemoryConsole::press_char(char ch, std::uint32_t modifiers) {
  KeyStroke stroke{0, 0, static_cast<std::uint8_t>(ch), modifiers};
  us_char_stroke(static_cast<std::uint8_t>(ch), modifiers, stroke);
  queue_key(true, stroke.virtual_key, stroke.scan, stroke.ch, stroke.state);
  queue_key(false, stroke.virtual_key, stroke.scan, stroke.ch, stroke.state);
}

void MemoryConsole::queue_record(const InputRecord& record) {
  ConsoleModel::queue_record(record);
  empty_peeks_ = 0;
}

void MemoryConsole::feed_stdin(std::string_view bytes) {
  stdin_bytes_.append(bytes);
}

void MemoryConsole::raise_control_event(std::uint32_t control_type) {
  // The handlers run on a thread of their own, as the system calls them.
  std::thread handler_thread(
      [this, control_type] { control_handlers_call(ctrl_handlers_, control_type); });
  handler_thread.join();
}

void MemoryConsole::set_starvation_handler(std::function<void()> handler) {
  starvation_handler_ = std::move(handler);
}

// --- ConsolePlatform input calls ---------------------------------------------------

bool MemoryConsole::peek_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                               std::uint32_t& count) {
  count = 0;
  if (injected_failure(ConsoleCall::peek_input) ||
      !ConsoleModel::peek_input(handle, records, length, count)) {
    return false;
  }
  if (pending_records() == 0 && ++empty_peeks_ >= BUSY_POLL_LIMIT) {
    empty_peeks_ = 0;
    starve();
  }
  return true;
}

bool MemoryConsole::read_input(ConsoleHandle handle, InputRecord* records, std::uint32_t length,
                               std::uint32_t& count) {
  count = 0;
  const bool empty = pending_records() == 0;
  if (injected_failure(ConsoleCall::read_input) ||
      !ConsoleModel::read_input(handle, records, length, count)) {
    return false;
  }
  if (empty) {
    // A console would block here for ever.
    starve();
  }
  return true;
}

bool MemoryConsole::set_ctrl_handler(ConsoleCtrlHandler handler, bool add) {
  return !injected_failure(ConsoleCall::set_ctrl_handler) &&
         control_handlers_set(ctrl_handlers_, handler, add);
}

std::uint32_t MemoryConsole::map_virtual_key(std::uint32_t code, std::uint32_t map_type) {
  return injected_failure(ConsoleCall::map_virtual_key) ? 0 : us_map_virtual_key(code, map_type);
}

std::size_t MemoryConsole::read_stdin(void* buffer, std::size_t count) {
  if (injected_failure(ConsoleCall::read_stdin) || buffer == nullptr) {
    return 0;
  }
  const std::size_t n = std::min(count, stdin_bytes_.size() - stdin_read_);
  if (n > 0) {
    std::memcpy(buffer, stdin_bytes_.data() + stdin_read_, n);
  }
  stdin_read_ += n;
  return n;
}

bool MemoryConsole::input_pending() const {
  return input_redirected() ? stdin_read_ < stdin_bytes_.size() : pending_records() > 0;
}

void MemoryConsole::starve() {
  if (starvation_handler_) {
    starvation_handler_();
  }
}
