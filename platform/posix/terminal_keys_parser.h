// The grammar of what a terminal sends, and nothing of what it means: characters
// (UTF-8 or single bytes), ESC and the sequences it starts (CSI and SS3 with their
// parameters, private marker and intermediate bytes), mouse reports and control
// strings (OSC, DCS, APC, PM, SOS). Whole sequences are handed on; the key decoder
// says what each one is.
//
// Memory is bounded whatever arrives: a sequence keeps at most SEQUENCE_PARAMETERS_MAX
// parameters, and a control string of any length is consumed without being kept.
// CAN and SUB cancel any sequence; ESC ends any sequence and starts the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Parameters kept for one CSI or SS3 sequence; a sequence with more is malformed.
constexpr int SEQUENCE_PARAMETERS_MAX = 8;
// Largest value of one parameter; a larger one makes the sequence malformed (no key
// needs more, and no arithmetic overflows).
constexpr int PARAMETER_VALUE_MAX = 0x10FFFF;

struct TerminalSequence {
  enum class Kind {
    character,      // code: a Unicode code point (UTF-8) or the byte itself
    escape,         // ESC decided by silence: the Escape key
    csi,            // ESC [ ... final_byte
    ss3,            // ESC O ... final_byte
    linux_function, // ESC [ [ final_byte: the linux console's F1 to F5
  };
  Kind kind = Kind::character;
  bool alt = false; // an ESC prefix came first
  char32_t code = 0;
  std::uint8_t final_byte = 0;
  std::uint8_t marker = 0;       // a private marker '<' '=' '>' '?' before the numbers
  std::uint8_t intermediate = 0; // the first byte 0x20 to 0x2F, 0 when none
  bool malformed = false;        // sub-parameters, a marker out of place, too many or too large
  std::size_t count = 0;         // parameters given
  std::array<int, SEQUENCE_PARAMETERS_MAX> values{};

  // xterm's rule: a missing or zero parameter takes its default.
  int at(std::size_t index, int fallback) const {
    return index < count && values[index] != 0 ? values[index] : fallback;
  }
  // A missing parameter takes its default; zero stays zero.
  int given(std::size_t index, int fallback) const {
    return index < count ? values[index] : fallback;
  }
};

class TerminalSequenceParser {
public:
  explicit TerminalSequenceParser(bool utf8);

  // Takes one byte; the sequences it completes (at most two) are appended to out.
  void feed(std::uint8_t byte, std::vector<TerminalSequence>& out);
  // Bytes that wait for more to decide what they are (all but a character cut short,
  // which waits for its next byte without a timeout).
  bool holding() const;
  // Silence decides what is held: an introducer alone was typed with Alt (ESC [ is
  // Alt+[), a lone ESC is the Escape key, anything cut short is dropped.
  void decide_held(std::vector<TerminalSequence>& out);

private:
  enum class State {
    ground,
    escape,
    csi,
    linux_function,
    ss3,
    string,
    string_escape,
    mouse_payload
  };

  void ground_byte(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void utf8_byte(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void escape_byte(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void csi_byte(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void ss3_byte(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void linux_function_byte(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void string_byte(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void mouse_byte(std::uint8_t byte);
  void parameter_byte(std::uint8_t byte);
  void finish(TerminalSequence::Kind kind, std::uint8_t final_byte,
              std::vector<TerminalSequence>& out);
  void abandon(std::uint8_t byte, std::vector<TerminalSequence>& out);
  void character(char32_t code, std::vector<TerminalSequence>& out);
  void begin(State state);

  bool utf8_;
  State state_ = State::ground;
  bool alt_ = false;          // an ESC prefix: the next key comes with Alt
  TerminalSequence sequence_; // the CSI or SS3 being read
  bool bytes_seen_ = false;   // the sequence has more than its introducer
  int value_ = 0;             // the parameter being read
  bool value_given_ = false;
  std::uint8_t string_intro_ = 0;
  bool string_empty_ = true;
  int mouse_left_ = 0;      // payload characters of an X10 mouse report still to come
  bool mouse_lead_ = false; // the last payload byte led a two-byte UTF-8 character
  char32_t utf8_code_ = 0;
  int utf8_needed_ = 0;   // continuation bytes still to come
  char32_t utf8_min_ = 0; // smallest code point of this length (no overlong forms)
};
