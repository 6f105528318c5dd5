#include "platform/posix/terminal_keys.h"

#include "platform/cp437.h"

namespace {

// The xterm modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8). Meta is taken
// as Alt, the only other modifier a console knows.
std::uint32_t modifier_state(int parameter) {
  if (parameter < 2 || parameter > 16) {
    return 0;
  }
  const int bits = parameter - 1;
  std::uint32_t state = 0;
  if (bits & 1) {
    state |= KEYSTATE_SHIFT;
  }
  if (bits & (2 | 8)) {
    state |= KEYSTATE_LEFT_ALT;
  }
  if (bits & 4) {
    state |= KEYSTATE_LEFT_CTRL;
  }
  return state;
}

void emit(KeyStroke key, std::uint32_t modifiers, bool alt, DecodedInput& out) {
  key.state |= modifiers | (alt ? KEYSTATE_LEFT_ALT : 0);
  us_press(key, out.records);
}

void emit_named(ConsoleKey key, std::uint32_t modifiers, bool alt, DecodedInput& out) {
  emit(us_named_stroke(key, 0, true), modifiers, alt, out);
}

// win32-input-mode: Vk;Sc;Uc;Kd;Cs;Rc, one console key record as it is.
void emit_win32_record(const TerminalSequence& s, DecodedInput& out) {
  const int unicode = s.given(2, 0);
  const int ch = unicode == 0 ? 0 : cp437_from_unicode(static_cast<char32_t>(unicode));
  if (ch < 0) {
    return;
  }
  InputRecord record;
  record.event_type = EVENT_KEY;
  record.key.virtual_key = static_cast<std::uint16_t>(s.given(0, 0));
  record.key.virtual_scan = static_cast<std::uint16_t>(s.given(1, 0));
  record.key.ascii_char = static_cast<std::uint8_t>(ch);
  record.key.key_down = s.given(3, 0) != 0;
  record.key.control_state = static_cast<std::uint32_t>(s.given(4, 0));
  record.key.repeat_count = static_cast<std::uint16_t>(s.given(5, 1));
  out.records.push_back(record);
}

} // namespace

TerminalKeyDecoder::TerminalKeyDecoder(bool utf8) : utf8_(utf8), parser_(utf8) {}

void TerminalKeyDecoder::expect_cursor_report() {
  expect_report_ = true;
}

int TerminalKeyDecoder::timeout_ms() const {
  if (!parser_.holding()) {
    return -1;
  }
  return silence_ms_ >= ESCAPE_TIMEOUT_MS ? 0 : static_cast<int>(ESCAPE_TIMEOUT_MS - silence_ms_);
}

[[gnu::hot]] void TerminalKeyDecoder::feed(std::string_view bytes, DecodedInput& out) {
  for (const char c : bytes) {
    silence_ms_ = 0;
    sequences_.clear();
    parser_.feed(static_cast<std::uint8_t>(c), sequences_);
    for (const TerminalSequence& s : sequences_) {
      interpret(s, out);
    }
  }
}

[[gnu::hot]] void TerminalKeyDecoder::elapse(std::uint32_t ms, DecodedInput& out) {
  if (!parser_.holding()) {
    return;
  }
  silence_ms_ = ms >= ESCAPE_TIMEOUT_MS ? ESCAPE_TIMEOUT_MS : silence_ms_ + ms;
  if (silence_ms_ >= ESCAPE_TIMEOUT_MS) {
    sequences_.clear();
    parser_.decide_held(sequences_);
    for (const TerminalSequence& s : sequences_) {
      interpret(s, out);
    }
  }
}

[[gnu::hot]] void TerminalKeyDecoder::interpret(const TerminalSequence& s, DecodedInput& out) {
  switch (s.kind) {
  case TerminalSequence::Kind::character:
    if (s.code < 0x80) {
      KeyStroke key;
      if (us_byte_stroke(static_cast<std::uint8_t>(s.code), key)) {
        emit(key, 0, s.alt, out);
      }
    } else {
      const int converted = utf8_ ? cp437_from_unicode(s.code) : static_cast<int>(s.code);
      if (converted >= 0) {
        // A character no key types, entered some other way (a compose key, an input
        // method): no virtual-key code, no scan code.
        emit(KeyStroke{0, 0, static_cast<std::uint8_t>(converted), 0}, 0, s.alt, out);
      }
    }
    break;
  case TerminalSequence::Kind::escape:
    emit_named(ConsoleKey::escape, 0, s.alt, out);
    break;
  case TerminalSequence::Kind::csi:
    interpret_csi(s, out);
    break;
  case TerminalSequence::Kind::ss3:
    interpret_ss3(s, out);
    break;
  case TerminalSequence::Kind::linux_function:
    // The linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (s.final_byte >= 'A' && s.final_byte <= 'E') {
      emit_named(static_cast<ConsoleKey>(static_cast<int>(ConsoleKey::f1) + (s.final_byte - 'A')),
                 0, s.alt, out);
    }
    break;
  }
}

// A private marker or an intermediate byte marks a reply or a report (device
// attributes, mode reports, SGR mouse reports), never a key.
void TerminalKeyDecoder::interpret_csi(const TerminalSequence& s, DecodedInput& out) {
  if (s.malformed || s.marker != 0 || s.intermediate != 0) {
    return;
  }
  ConsoleKey key{};
  if (s.final_byte == 'R' && s.count == 2) {
    // A cursor report and xterm's F3 with modifiers look alike: the report when one
    // is awaited, the key only in the form F3 takes (row 1, a modifier parameter).
    if (expect_report_) {
      expect_report_ = false;
      out.cursor_reports.push_back({s.values[0], s.values[1]});
    } else if (s.values[0] == 1 && modifier_state(s.values[1]) != 0) {
      emit_named(ConsoleKey::f3, modifier_state(s.values[1]), s.alt, out);
    }
  } else if ((s.final_byte == 'R' && s.count != 0) || s.final_byte == 'M' || s.final_byte == 'm') {
    // Nothing F3 sends, or urxvt's mouse reports (CSI button;column;row M): no key.
  } else if (key_for_final(s.final_byte, key)) {
    emit_named(key, modifier_state(s.at(1, 1)), s.alt, out);
  } else if (key_for_rxvt_final(s.final_byte, key)) {
    emit_named(key, KEYSTATE_SHIFT, s.alt, out);
  } else if (s.final_byte == 'Z') {
    emit_named(ConsoleKey::tab, KEYSTATE_SHIFT, s.alt, out);
  } else if (s.final_byte == '_') {
    emit_win32_record(s, out);
  } else if (key_for_tilde_number(s.at(0, 0), key)) {
    // rxvt marks Shift, Ctrl and both by the final byte instead of a parameter.
    switch (s.final_byte) {
    case '~':
      emit_named(key, modifier_state(s.at(1, 1)), s.alt, out);
      break;
    case '$':
      emit_named(key, KEYSTATE_SHIFT, s.alt, out);
      break;
    case '^':
      emit_named(key, KEYSTATE_LEFT_CTRL, s.alt, out);
      break;
    case '@':
      emit_named(key, KEYSTATE_LEFT_CTRL | KEYSTATE_SHIFT, s.alt, out);
      break;
    default:
      break;
    }
  }
  // Bracketed paste markers (200~, 201~), focus events and every other sequence give
  // nothing: the pasted text between the markers arrives as typed keys.
}

void TerminalKeyDecoder::interpret_ss3(const TerminalSequence& s, DecodedInput& out) {
  if (s.malformed) {
    return;
  }
  ConsoleKey key{};
  if (key_for_final(s.final_byte, key)) {
    // Old xterms put the modifier right after SS3 (ESC O 5 P); newer ones use CSI.
    emit_named(key, modifier_state(s.count > 1 ? s.at(1, 1) : s.at(0, 1)), s.alt, out);
  } else if (key_for_rxvt_final(s.final_byte, key)) {
    emit_named(key, KEYSTATE_LEFT_CTRL, s.alt, out);
  }
}
