#include "platform/posix/terminal_keys_parser.h"

namespace {

constexpr std::uint8_t BEL = 0x07;
constexpr std::uint8_t CAN = 0x18;
constexpr std::uint8_t SUB = 0x1A;
constexpr std::uint8_t ESC = 0x1B;

bool cancels(std::uint8_t byte) {
  return byte == CAN || byte == SUB;
}

bool final_byte(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

bool intermediate_byte(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}

bool parameter_byte_range(std::uint8_t byte) {
  return byte >= 0x30 && byte <= 0x3F;
}

} // namespace

TerminalSequenceParser::TerminalSequenceParser(bool utf8) : utf8_(utf8) {}

bool TerminalSequenceParser::holding() const {
  return state_ != State::ground;
}

void TerminalSequenceParser::begin(State state) {
  state_ = state;
  sequence_ = {};
  bytes_seen_ = false;
  value_ = 0;
  value_given_ = false;
}

void TerminalSequenceParser::feed(std::uint8_t byte, std::vector<TerminalSequence>& out) {
  switch (state_) {
  case State::ground:
    ground_byte(byte, out);
    break;
  case State::escape:
    escape_byte(byte, out);
    break;
  case State::csi:
    csi_byte(byte, out);
    break;
  case State::ss3:
    ss3_byte(byte, out);
    break;
  case State::linux_function:
    linux_function_byte(byte, out);
    break;
  case State::string:
  case State::string_escape:
    string_byte(byte, out);
    break;
  case State::mouse_payload:
    mouse_byte(byte);
    break;
  }
}

void TerminalSequenceParser::decide_held(std::vector<TerminalSequence>& out) {
  const State held = state_;
  const bool introducer_alone = !bytes_seen_ && (held != State::string || string_empty_);
  begin(State::ground);
  switch (held) {
  case State::escape:
  case State::string_escape: {
    TerminalSequence escape;
    escape.kind = TerminalSequence::Kind::escape;
    escape.alt = alt_;
    out.push_back(escape);
    break;
  }
  case State::csi:
  case State::ss3:
  case State::string:
    if (introducer_alone) {
      alt_ = true;
      character(held == State::csi ? '[' : held == State::ss3 ? 'O' : string_intro_, out);
    }
    break;
  case State::ground:
  case State::linux_function:
  case State::mouse_payload:
    break;
  }
  alt_ = false;
}

void TerminalSequenceParser::character(char32_t code, std::vector<TerminalSequence>& out) {
  TerminalSequence c;
  c.kind = TerminalSequence::Kind::character;
  c.alt = alt_;
  c.code = code;
  alt_ = false;
  out.push_back(c);
}

[[gnu::hot]] void TerminalSequenceParser::ground_byte(std::uint8_t byte,
                                                      std::vector<TerminalSequence>& out) {
  if (utf8_needed_ > 0 || (utf8_ && byte >= 0x80)) {
    utf8_byte(byte, out);
  } else if (byte == ESC) {
    begin(State::escape);
  } else {
    character(byte, out);
  }
}

// Invalid UTF-8 (a stray continuation byte, an overlong form, a surrogate, a lead
// byte cut short) gives nothing; the byte that cut a character short starts afresh.
void TerminalSequenceParser::utf8_byte(std::uint8_t byte, std::vector<TerminalSequence>& out) {
  if (utf8_needed_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8_code_ = (utf8_code_ << 6) | (byte & 0x3F);
      if (--utf8_needed_ == 0) {
        const char32_t code = utf8_code_;
        if (code >= utf8_min_ && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
          character(code, out);
        }
        alt_ = false;
      }
      return;
    }
    utf8_needed_ = 0;
    alt_ = false;
    ground_byte(byte, out);
    return;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_code_ = byte & 0x1F;
    utf8_needed_ = 1;
    utf8_min_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_code_ = byte & 0x0F;
    utf8_needed_ = 2;
    utf8_min_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_code_ = byte & 0x07;
    utf8_needed_ = 3;
    utf8_min_ = 0x10000;
  } else {
    alt_ = false;
  }
}

void TerminalSequenceParser::escape_byte(std::uint8_t byte, std::vector<TerminalSequence>& out) {
  switch (byte) {
  case '[':
    begin(State::csi);
    return;
  case 'O':
    begin(State::ss3);
    return;
  case ']': // OSC
  case 'P': // DCS
  case '_': // APC
  case '^': // PM
  case 'X': // SOS
    begin(State::string);
    string_intro_ = byte;
    string_empty_ = true;
    return;
  case ESC:
    if (alt_) { // ESC ESC ESC: Alt+Escape, then a fresh ESC
      TerminalSequence escape;
      escape.kind = TerminalSequence::Kind::escape;
      escape.alt = true;
      out.push_back(escape);
      alt_ = false;
    } else {
      alt_ = true; // ESC ESC [ A is Alt+Up in rxvt
    }
    return;
  default:
    begin(State::ground);
    if (cancels(byte)) {
      alt_ = false;
      return;
    }
    alt_ = true;
    ground_byte(byte, out);
    return;
  }
}

void TerminalSequenceParser::parameter_byte(std::uint8_t byte) {
  TerminalSequence& s = sequence_;
  if (byte >= '<' && byte <= '?') {
    if (bytes_seen_) {
      s.malformed = true; // a marker out of place
    } else {
      s.marker = byte;
    }
  } else if (s.intermediate == 0 && byte >= '0' && byte <= '9') {
    value_ = value_ * 10 + (byte - '0');
    if (value_ > PARAMETER_VALUE_MAX) {
      value_ = PARAMETER_VALUE_MAX;
      s.malformed = true;
    }
    value_given_ = true;
  } else if (s.intermediate == 0 && byte == ';') {
    if (s.count < SEQUENCE_PARAMETERS_MAX) {
      s.values[static_cast<std::size_t>(s.count)] = value_;
      ++s.count;
    } else {
      s.malformed = true;
    }
    value_ = 0;
    value_given_ = true;
  } else {
    s.malformed = true; // parameters after an intermediate byte, or ':' sub-parameters
  }
  bytes_seen_ = true;
}

void TerminalSequenceParser::finish(TerminalSequence::Kind kind, std::uint8_t final,
                                    std::vector<TerminalSequence>& out) {
  TerminalSequence s = sequence_;
  if (value_given_) {
    if (s.count < SEQUENCE_PARAMETERS_MAX) {
      s.values[static_cast<std::size_t>(s.count)] = value_;
      ++s.count;
    } else {
      s.malformed = true;
    }
  }
  s.kind = kind;
  s.final_byte = final;
  s.alt = alt_;
  alt_ = false;
  begin(State::ground);
  out.push_back(s);
}

// A byte that cannot be part of the sequence: the sequence so far is dropped. CAN and
// SUB are consumed with it; any other byte is read afresh (ESC starts a new
// sequence, a control byte or a character is a key).
void TerminalSequenceParser::abandon(std::uint8_t byte, std::vector<TerminalSequence>& out) {
  begin(State::ground);
  alt_ = false;
  if (!cancels(byte)) {
    ground_byte(byte, out);
  }
}

void TerminalSequenceParser::csi_byte(std::uint8_t byte, std::vector<TerminalSequence>& out) {
  if (byte == '[' && !bytes_seen_) {
    begin(State::linux_function);
  } else if (byte == 'M' && !bytes_seen_) {
    // An X10 mouse report (also in its UTF-8 form): three payload characters follow,
    // any bytes at all.
    begin(State::mouse_payload);
    mouse_left_ = 3;
    mouse_lead_ = false;
    alt_ = false;
  } else if (final_byte(byte) || (byte == '$' && sequence_.marker == 0 &&
                                  sequence_.intermediate == 0 && sequence_.count == 0)) {
    // rxvt ends its Shift forms of the editing keys with '$' after one number; a
    // reply with '$' (a mode report) has two numbers and a final byte after it.
    finish(TerminalSequence::Kind::csi, byte, out);
  } else if (parameter_byte_range(byte)) {
    parameter_byte(byte);
  } else if (intermediate_byte(byte)) {
    if (sequence_.intermediate == 0) {
      sequence_.intermediate = byte;
    }
    bytes_seen_ = true;
  } else {
    abandon(byte, out);
  }
}

void TerminalSequenceParser::ss3_byte(std::uint8_t byte, std::vector<TerminalSequence>& out) {
  if (final_byte(byte)) {
    finish(TerminalSequence::Kind::ss3, byte, out);
  } else if ((byte >= '0' && byte <= '9') || byte == ';') {
    parameter_byte(byte);
  } else {
    abandon(byte, out);
  }
}

void TerminalSequenceParser::linux_function_byte(std::uint8_t byte,
                                                 std::vector<TerminalSequence>& out) {
  if (final_byte(byte)) {
    finish(TerminalSequence::Kind::linux_function, byte, out);
  } else if (byte < 0x20 || byte >= 0x7F) {
    abandon(byte, out);
  } else {
    begin(State::ground);
    alt_ = false;
  }
}

// Control strings end with BEL or ST (ESC \), and are cancelled by CAN or SUB. Any
// other ESC starts a new sequence: an unterminated string gives way to the next key
// sent as a sequence. However long, nothing of a string is kept.
void TerminalSequenceParser::string_byte(std::uint8_t byte, std::vector<TerminalSequence>& out) {
  if (state_ == State::string_escape) {
    if (byte == '\\') {
      begin(State::ground);
      alt_ = false;
    } else {
      begin(State::escape);
      alt_ = false;
      escape_byte(byte, out);
    }
    return;
  }
  if (byte == ESC) {
    state_ = State::string_escape;
  } else if (byte == BEL || cancels(byte)) {
    begin(State::ground);
    alt_ = false;
  } else {
    string_empty_ = false;
  }
}

// In the UTF-8 form a payload character from 96 on takes two bytes: a continuation
// byte right after a two-byte lead belongs to it. A continuation byte after the last
// lead is dropped in the ground state as a stray one.
void TerminalSequenceParser::mouse_byte(std::uint8_t byte) {
  if (mouse_lead_ && (byte & 0xC0) == 0x80) {
    mouse_lead_ = false;
    return;
  }
  mouse_lead_ = utf8_ && byte >= 0xC2 && byte <= 0xDF;
  if (--mouse_left_ == 0) {
    begin(State::ground);
  }
}
