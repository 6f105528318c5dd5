#include "platform/posix/terminal_startup.h"

#include <algorithm>

namespace {

constexpr std::string_view CURSOR_QUERY = "\x1b[6n";
// A space, then REP asking for it twice more: three cells on a terminal that repeats,
// one on a terminal that does not; then where that left the cursor.
constexpr std::string_view PROBE_AND_QUERY = " \x1b[2b\x1b[6n";
constexpr int REPEAT_PROBE_CELLS = 3;

} // namespace

TerminalStartup::TerminalStartup(TerminalKeyDecoder& decoder, std::int16_t width,
                                 std::int16_t height)
    : decoder_(decoder), width_(width), height_(height) {}

std::string_view TerminalStartup::output() const {
  switch (state_) {
  case State::ask_start:
    return CURSOR_QUERY;
  case State::ask_probe:
    return PROBE_AND_QUERY;
  default:
    return {};
  }
}

void TerminalStartup::sent(bool ok) {
  if (state_ != State::ask_start && state_ != State::ask_probe) {
    return;
  }
  if (!ok) {
    state_ = State::done;
    return;
  }
  decoder_.expect_cursor_report();
  state_ = state_ == State::ask_start ? State::start_reply : State::probe_reply;
  // The probe goes out even when the time is up; its reply is then left to the decoder.
  if (waited_ms_ >= REPLY_WAIT_MS) {
    state_ = State::done;
  }
}

void TerminalStartup::feed(std::string_view bytes, DecodedInput& out) {
  const std::size_t reports = out.cursor_reports.size();
  decoder_.feed(bytes, out);
  // The decoder takes one reply per query it was told about: at most one is new.
  if (out.cursor_reports.size() == reports) {
    return;
  }
  if (state_ == State::start_reply) {
    take_start(out.cursor_reports.back());
  } else if (state_ == State::probe_reply) {
    take_probe(out.cursor_reports.back());
  }
}

// The decoder hears of the silence too: an Esc typed while the replies are awaited is
// the Esc key, not the start of whatever comes next.
void TerminalStartup::elapse(std::uint32_t ms, DecodedInput& out) {
  decoder_.elapse(ms, out);
  waited_ms_ = ms >= REPLY_WAIT_MS ? REPLY_WAIT_MS : std::min(waited_ms_ + ms, REPLY_WAIT_MS);
  if ((state_ == State::start_reply || state_ == State::probe_reply) &&
      waited_ms_ >= REPLY_WAIT_MS) {
    state_ = State::done;
  }
}

void TerminalStartup::input_ended() {
  state_ = State::done;
}

std::uint32_t TerminalStartup::wait_ms() const {
  return done() ? 0 : REPLY_WAIT_MS - waited_ms_;
}

// The spaces of the probe fall on cells right of the cursor, blank on the fresh line a
// program starts on; near the right edge, where they could wrap, there is no probe.
void TerminalStartup::take_start(CursorReport report) {
  state_ = State::done;
  if (report.column < 1 || report.row < 1) {
    return;
  }
  const auto clamp = [](int value, int limit) {
    return static_cast<std::int16_t>(value > limit ? limit - 1 : value - 1);
  };
  start_ = report;
  cursor_ = {clamp(report.column, width_), clamp(report.row, height_)};
  terminal_cursor_ = cursor_;
  if (report.column + REPEAT_PROBE_CELLS <= width_) {
    terminal_cursor_ = UNKNOWN;
    state_ = State::ask_probe;
  }
}

// Three columns on, or one: whatever else is no answer, and where the cursor stands is
// then unknown. So is a reply off the terminal, which the first reply's row may be.
void TerminalStartup::take_probe(CursorReport report) {
  state_ = State::done;
  if (report.row == start_.row && report.column > start_.column && report.row <= height_ &&
      report.column <= width_) {
    repeats_ = report.column == start_.column + REPEAT_PROBE_CELLS;
    terminal_cursor_ = {static_cast<std::int16_t>(report.column - 1),
                        static_cast<std::int16_t>(report.row - 1)};
  }
}
