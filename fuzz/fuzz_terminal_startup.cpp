// The start-up exchange against a simulated terminal: its size, its cursor, whether it
// repeats, how it replies (1-based, 0-based, garbage, not at all, twice, late), keys
// and other replies typed or sent meanwhile, a hang-up, a failed write, and every
// arrival split into pieces. The exchange is driven as the backend drives it, then the
// bytes left over go to the decoder as the backend reads them later.
//
// The decision is sound: the console's cursor and the terminal's are within the
// terminal or unknown; a terminal that counts from 0 at column or row 0 leaves the
// cursor unknown; a 1-based terminal is never placed wrongly nor said to repeat when
// it does not, and one that answers in time is placed exactly and its repeating seen.
// Every key typed reaches the key queue as the same codes it gives typed alone, in
// order, and nothing else does: no reply ever becomes a key. Fed one byte at a time,
// everything comes out the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "input/key_queue.h"
#include "platform/posix/terminal_keys.h"
#include "platform/posix/terminal_startup.h"

namespace {

constexpr std::uint32_t ESCAPE_TIMEOUT = TerminalKeyDecoder::ESCAPE_TIMEOUT_MS;
constexpr std::uint64_t NEVER = std::numeric_limits<std::uint64_t>::max();

// Keys as terminals send them; the lone ESC is first.
constexpr const char* KEYS[] = {
    "\x1b",  "a",        "G",        "h",      "7",         " ",       "\r",
    "\t",    "\x7f",     "\x1b[A",   "\x1bOB", "\x1bOP",    "\x1b[3~", "\x1b[1;5C",
    "\x1bx", "\x1b[15~", "\xc3\xa9", "\x1b[Z", "\x1b[2;3~", "q",       "\x1b[H",
};
constexpr std::size_t LONE_ESCAPE = 0;

// What else a terminal may send meanwhile, none of it a key: device attributes, a mode
// report, colour and version replies, focus events, keyboard flags, a mouse report.
constexpr const char* OTHERS[] = {
    "\x1b[?62;22c",
    "\x1b[>41;370;0c",
    "\x1b[?2026;2$y",
    "\x1b]11;rgb:0000/0000/0000\x1b\\",
    "\x1b]10;rgb:ffff/ffff/ffff\x07",
    "\x1bP>|xterm(370)\x1b\\",
    "\x1b[I",
    "\x1b[O",
    "\x1b[?1u",
    "\x1b[<0;10;5M",
};

enum class Replies { one_based, zero_based, garbage, silent };

struct Typed {
  std::uint64_t at;
  std::string bytes;
  int key; // index in KEYS, -1 for another reply
};

struct Script {
  bool utf8 = false;
  std::int16_t width = 80;
  std::int16_t height = 25;
  int x = 0; // the terminal's cursor, 0-based
  int y = 0;
  bool repeats = false;
  Replies replies = Replies::one_based;
  bool duplicate = false; // each reply sent twice
  std::uint32_t delay[2] = {0, 0};
  std::uint32_t duplicate_gap = 0;
  std::string garbage[4];
  int write_fails = 0; // the query that cannot be written: 1 or 2, 0 for none
  std::uint64_t hangup_at = NEVER;
  std::vector<Typed> typed;
  std::vector<std::size_t> pieces; // sizes the arrivals are cut into, in turn
};

struct Arrival {
  std::uint64_t at;
  std::string bytes;
  int key; // index of the typed key whose last piece this is, else -1
};

struct Outcome {
  ConsoleCoord cursor;
  ConsoleCoord terminal_cursor;
  bool repeats = false;
  int queries_sent = 0;
  std::uint64_t reply_at[2] = {NEVER, NEVER}; // when each reply arrives whole
  std::vector<int> keys_delivered;            // indexes into KEYS, in order
  std::vector<KeyCode> codes;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.cursor == b.cursor && a.terminal_cursor == b.terminal_cursor && a.repeats == b.repeats &&
         a.queries_sent == b.queries_sent && a.reply_at[0] == b.reply_at[0] &&
         a.reply_at[1] == b.reply_at[1] && a.keys_delivered == b.keys_delivered &&
         a.codes == b.codes;
}

std::vector<KeyCode> codes_of(const std::vector<InputRecord>& records) {
  FuzzSession session(80, 25);
  for (const InputRecord& record : records) {
    session.console().queue_record(record);
  }
  std::vector<KeyCode> codes;
  for (KeyCode code = key_queue_take(); code != KEY_NONE; code = key_queue_take()) {
    codes.push_back(code);
  }
  return codes;
}

std::vector<KeyCode> decode_alone(const std::string& bytes, bool utf8) {
  TerminalKeyDecoder decoder(utf8);
  DecodedInput out;
  decoder.feed(bytes, out);
  decoder.elapse(ESCAPE_TIMEOUT, out);
  return codes_of(out.records);
}

// Each key's codes typed alone, with and without UTF-8.
std::vector<KeyCode> alone[2][std::size(KEYS)];

// Nothing arrives, and the terminal does not hang up, within the escape timeout after
// a lone ESC: no terminal can tell it from the start of what follows, so none is
// expected to.
std::uint64_t quiet(std::uint64_t at, const std::vector<std::uint64_t>& escapes) {
  for (bool moved = true; moved;) {
    moved = false;
    for (const std::uint64_t escape : escapes) {
      if (escape <= at && at < escape + ESCAPE_TIMEOUT) {
        at = escape + ESCAPE_TIMEOUT;
        moved = true;
      }
    }
  }
  return at;
}

class Simulation {
public:
  Simulation(const Script& script, bool byte_by_byte)
      : script_(script), byte_by_byte_(byte_by_byte), tx_(script.x), ty_(script.y) {
    for (const Typed& typed : script.typed) {
      if (typed.key == static_cast<int>(LONE_ESCAPE)) {
        escapes_.push_back(typed.at);
      }
      arrive(typed.at, typed.bytes, typed.key);
    }
  }

  Outcome run() {
    TerminalKeyDecoder decoder(script_.utf8);
    TerminalStartup startup(decoder, script_.width, script_.height);
    DecodedInput decoded;
    std::uint64_t now = 0;
    Outcome outcome;
    bool hung_up = false;
    while (!startup.done()) {
      if (const std::string_view query = startup.output(); !query.empty()) {
        const bool ok = script_.write_fails != outcome.queries_sent + 1;
        if (ok) {
          outcome.reply_at[outcome.queries_sent] = answer(query, outcome.queries_sent, now);
        }
        ++outcome.queries_sent;
        startup.sent(ok);
        continue;
      }
      const std::uint64_t limit = now + startup.wait_ms();
      const std::uint64_t next = pending_.empty() ? NEVER : pending_.front().at;
      if (script_.hangup_at < next && script_.hangup_at <= limit) {
        startup.elapse(static_cast<std::uint32_t>(script_.hangup_at - now), decoded);
        startup.input_ended();
        hung_up = true;
        break;
      }
      if (next > limit) {
        // The wait ends with nothing read.
        startup.elapse(static_cast<std::uint32_t>(limit - now), decoded);
        now = limit;
        startup.input_ended();
        break;
      }
      // Waited until the bytes came, then read them.
      const Arrival arrival = take(outcome);
      startup.elapse(static_cast<std::uint32_t>(arrival.at - now), decoded);
      now = arrival.at;
      if (startup.done()) {
        pending_.insert(pending_.begin(), arrival); // left for the decoder
        if (arrival.key >= 0) {
          outcome.keys_delivered.pop_back();
        }
        break;
      }
      startup.feed(arrival.bytes, decoded);
    }
    // What comes later, the backend reads with the decoder alone, the silence before
    // each arrival told first.
    while (!hung_up && !pending_.empty()) {
      if (script_.hangup_at < pending_.front().at) {
        break;
      }
      const Arrival arrival = take(outcome);
      decoder.elapse(static_cast<std::uint32_t>(arrival.at - now), decoded);
      decoder.feed(arrival.bytes, decoded);
      now = arrival.at;
    }
    if (!hung_up) {
      // The looks that find nothing, up to the hang-up if one comes.
      const std::uint64_t end =
          script_.hangup_at == NEVER ? now + ESCAPE_TIMEOUT : std::max(now, script_.hangup_at);
      decoder.elapse(static_cast<std::uint32_t>(std::min<std::uint64_t>(end - now, ESCAPE_TIMEOUT)),
                     decoded);
    }
    outcome.cursor = startup.cursor();
    outcome.terminal_cursor = startup.terminal_cursor();
    outcome.repeats = startup.repeats();
    outcome.codes = codes_of(decoded.records);
    return outcome;
  }

private:
  // The terminal reads a query: the probe moves its cursor; then it replies. Gives
  // when the reply arrives.
  std::uint64_t answer(std::string_view query, int index, std::uint64_t now) {
    if (query.size() > 4) {
      tx_ = std::min(tx_ + (script_.repeats ? 3 : 1), script_.width - 1);
    }
    std::string reply;
    int row = ty_ + 1;
    int column = tx_ + 1;
    switch (script_.replies) {
    case Replies::one_based:
      break;
    case Replies::zero_based:
      --row;
      --column;
      break;
    case Replies::garbage:
      reply = "\x1b[" + script_.garbage[2 * index] + ";" + script_.garbage[2 * index + 1] + "R";
      break;
    case Replies::silent:
      return NEVER;
    }
    if (reply.empty()) {
      reply = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
    }
    const std::uint64_t at = quiet(now + script_.delay[index], escapes_);
    arrive(at, reply, -1);
    if (script_.duplicate) {
      arrive(quiet(at + script_.duplicate_gap, escapes_), reply, -1);
    }
    return at;
  }

  // Queues the bytes in pieces, after everything that arrives no later.
  void arrive(std::uint64_t at, const std::string& bytes, int key) {
    auto where = std::upper_bound(pending_.begin(), pending_.end(), at,
                                  [](std::uint64_t t, const Arrival& a) { return t < a.at; });
    std::size_t from = 0;
    while (from < bytes.size()) {
      std::size_t size = byte_by_byte_ ? 1 : script_.pieces[next_piece_++ % script_.pieces.size()];
      size = std::min(size, bytes.size() - from);
      const bool last = from + size == bytes.size();
      where = pending_.insert(where, Arrival{at, bytes.substr(from, size), last ? key : -1}) + 1;
      from += size;
    }
  }

  Arrival take(Outcome& outcome) {
    Arrival arrival = pending_.front();
    pending_.erase(pending_.begin());
    if (arrival.key >= 0) {
      outcome.keys_delivered.push_back(arrival.key);
    }
    return arrival;
  }

  const Script& script_;
  bool byte_by_byte_;
  int tx_;
  int ty_;
  std::vector<std::uint64_t> escapes_;
  std::vector<Arrival> pending_;
  std::size_t next_piece_ = 0;
};

// A reply nobody awaits that reads as xterm's F3 with modifiers (row 1, a modifier
// parameter) is that key: the decoder cannot tell them apart. A duplicate can leave
// either reply unawaited, so no terminal here sends duplicates that could.
bool reads_as_f3(const std::string& row, const std::string& column) {
  return row == "1" && column.size() <= 2 && std::stoi(column) >= 2 && std::stoi(column) <= 16;
}

bool duplicates_read_as_f3(const Script& s) {
  for (int index = 0; index < 2; ++index) {
    const int moved = index == 0 ? s.x : std::min(s.x + (s.repeats ? 3 : 1), s.width - 1);
    const int base = s.replies == Replies::zero_based ? 0 : 1;
    const std::string row =
        s.replies == Replies::garbage ? s.garbage[2 * index] : std::to_string(s.y + base);
    const std::string column =
        s.replies == Replies::garbage ? s.garbage[2 * index + 1] : std::to_string(moved + base);
    if (reads_as_f3(row, column)) {
      return true;
    }
  }
  return false;
}

Script make_script(FuzzedDataProvider& data) {
  Script s;
  s.utf8 = data.ConsumeBool();
  s.width = data.ConsumeIntegralInRange<std::int16_t>(1, 400);
  s.height = data.ConsumeIntegralInRange<std::int16_t>(1, 200);
  s.x = data.ConsumeIntegralInRange(0, s.width - 1);
  s.y = data.ConsumeIntegralInRange(0, s.height - 1);
  s.repeats = data.ConsumeBool();
  constexpr Replies kinds[] = {Replies::one_based,  Replies::one_based, Replies::one_based,
                               Replies::zero_based, Replies::garbage,   Replies::silent};
  s.replies = data.PickValueInArray(kinds);
  s.duplicate = data.ConsumeIntegralInRange(0, 3) == 0;
  for (std::uint32_t& delay : s.delay) {
    delay = data.ConsumeIntegralInRange<std::uint32_t>(0, 700);
  }
  s.duplicate_gap = data.ConsumeIntegralInRange<std::uint32_t>(0, 300);
  for (std::string& number : s.garbage) {
    number = data.ConsumeBool() ? std::to_string(data.ConsumeIntegralInRange(0, 500))
                                : std::to_string(data.ConsumeIntegral<std::uint64_t>());
  }
  if (data.ConsumeBool()) {
    s.garbage[2] = s.garbage[0]; // the same row twice, as a real probe's reply has it
  }
  const int fails = data.ConsumeIntegralInRange(0, 7);
  s.write_fails = fails >= 6 ? fails - 5 : 0;
  if (data.ConsumeIntegralInRange(0, 7) == 0) {
    s.hangup_at = data.ConsumeIntegralInRange<std::uint64_t>(0, 800);
  }
  for (int i = 0; i < 8; ++i) {
    s.pieces.push_back(data.ConsumeIntegralInRange<std::size_t>(1, 8));
  }
  std::uint64_t at = 0;
  bool after_escape = false;
  while (data.remaining_bytes() > 0 && s.typed.size() < 48) {
    const auto gap = data.ConsumeIntegralInRange<std::uint64_t>(0, 120);
    at += after_escape ? std::max<std::uint64_t>(gap, ESCAPE_TIMEOUT) : gap;
    Typed typed{at, "", -1};
    if (data.ConsumeIntegralInRange(0, 3) == 0) {
      typed.bytes = data.PickValueInArray(OTHERS);
    } else {
      typed.key = data.ConsumeIntegralInRange<int>(0, static_cast<int>(std::size(KEYS)) - 1);
      typed.bytes = KEYS[typed.key];
    }
    after_escape = typed.key == static_cast<int>(LONE_ESCAPE);
    s.typed.push_back(std::move(typed));
  }
  s.duplicate = s.duplicate && !duplicates_read_as_f3(s);
  if (s.hangup_at != NEVER) {
    std::vector<std::uint64_t> escapes;
    for (const Typed& typed : s.typed) {
      if (typed.key == static_cast<int>(LONE_ESCAPE)) {
        escapes.push_back(typed.at);
      }
    }
    s.hangup_at = quiet(s.hangup_at, escapes);
  }
  return s;
}

bool within(ConsoleCoord cell, const Script& s) {
  return cell.x >= 0 && cell.x < s.width && cell.y >= 0 && cell.y < s.height;
}

// The reply arrived whole before the wait was over and the terminal hung up.
bool in_time(const Script& s, std::uint64_t at) {
  return at + 2 < TerminalStartup::REPLY_WAIT_MS && at < s.hangup_at;
}

void check_decision(const Script& s, const Outcome& o) {
  const ConsoleCoord unknown = TerminalStartup::UNKNOWN;
  FUZZ_CHECK(o.cursor == unknown || within(o.cursor, s), "cursor %d,%d on %dx%d", o.cursor.x,
             o.cursor.y, s.width, s.height);
  FUZZ_CHECK(o.terminal_cursor == unknown || within(o.terminal_cursor, s),
             "terminal cursor %d,%d on %dx%d", o.terminal_cursor.x, o.terminal_cursor.y, s.width,
             s.height);
  FUZZ_CHECK(o.cursor != unknown || (o.terminal_cursor == unknown && !o.repeats),
             "a decision without a start position");
  FUZZ_CHECK(!o.repeats || (o.queries_sent == 2 && s.write_fails != 2),
             "repeats without the probe written");
  if (s.replies == Replies::one_based || s.replies == Replies::zero_based) {
    FUZZ_CHECK(!o.repeats || s.repeats, "repeats on a terminal that does not");
  }
  if (s.replies == Replies::silent) {
    FUZZ_CHECK(o.cursor == unknown, "a cursor without a reply");
  }
  if (s.replies == Replies::zero_based && (s.x == 0 || s.y == 0)) {
    FUZZ_CHECK(o.cursor == unknown, "a cursor from a 0-based reply with a 0 in it");
  }
  if (s.replies != Replies::one_based) {
    return;
  }
  const ConsoleCoord truth{static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y)};
  const bool probe = s.x + 1 + 3 <= s.width;
  const ConsoleCoord moved{static_cast<std::int16_t>(probe ? s.x + (s.repeats ? 3 : 1) : s.x),
                           truth.y};
  FUZZ_CHECK(o.cursor == unknown || o.cursor == truth, "cursor %d,%d for %d,%d", o.cursor.x,
             o.cursor.y, s.x, s.y);
  FUZZ_CHECK(o.terminal_cursor == unknown || o.terminal_cursor == moved,
             "terminal cursor %d,%d for %d,%d", o.terminal_cursor.x, o.terminal_cursor.y, moved.x,
             moved.y);
  // A terminal that answers each query once, in time, is read exactly.
  if (s.duplicate || s.write_fails != 0 || !in_time(s, o.reply_at[0])) {
    return;
  }
  FUZZ_CHECK(o.cursor == truth, "no cursor from a reply in time");
  if (!probe) {
    FUZZ_CHECK(o.terminal_cursor == truth && !o.repeats, "a decision without a probe");
  } else if (in_time(s, o.reply_at[1])) {
    FUZZ_CHECK(o.terminal_cursor == moved && o.repeats == s.repeats,
               "the probe's reply in time gave %d,%d repeats %d", o.terminal_cursor.x,
               o.terminal_cursor.y, o.repeats);
  }
}

void check_keys(const Script& s, const Outcome& o) {
  std::vector<KeyCode> expected;
  for (const int key : o.keys_delivered) {
    const std::vector<KeyCode>& codes = alone[s.utf8 ? 1 : 0][key];
    expected.insert(expected.end(), codes.begin(), codes.end());
  }
  if (o.codes != expected) {
    // Both lists, to see which key went missing or which reply came through.
    for (const int key : o.keys_delivered) {
      std::fprintf(stderr, "key %d, ", key);
    }
    std::fprintf(stderr, "\ncodes:");
    for (const KeyCode code : o.codes) {
      std::fprintf(stderr, " %#x", static_cast<unsigned>(code));
    }
    std::fprintf(stderr, "\nexpected:");
    for (const KeyCode code : expected) {
      std::fprintf(stderr, " %#x", static_cast<unsigned>(code));
    }
    std::fprintf(stderr, "\n");
  }
  FUZZ_CHECK(o.codes == expected, "%zu key codes for %zu expected (%zu keys)", o.codes.size(),
             expected.size(), o.keys_delivered.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const bool utf8 : {false, true}) {
    for (std::size_t key = 0; key < std::size(KEYS); ++key) {
      alone[utf8 ? 1 : 0][key] = decode_alone(KEYS[key], utf8);
      FUZZ_CHECK(!alone[utf8 ? 1 : 0][key].empty(), "key %zu alone gives no code", key);
    }
    for (const char* other : OTHERS) {
      FUZZ_CHECK(decode_alone(other, utf8).empty(), "%s alone gives a key", other + 1);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const Script script = make_script(data);
  if (std::getenv("STARTUP_FUZZ_TRACE") != nullptr) {
    std::fprintf(stderr,
                 "%dx%d at %d,%d repeats %d replies %d duplicate %d delays %u %u hangup %llu\n",
                 script.width, script.height, script.x, script.y, script.repeats,
                 static_cast<int>(script.replies), script.duplicate, script.delay[0],
                 script.delay[1], static_cast<unsigned long long>(script.hangup_at));
    for (const Typed& typed : script.typed) {
      std::fprintf(stderr, "  %llu: key %d, %zu bytes\n", static_cast<unsigned long long>(typed.at),
                   typed.key, typed.bytes.size());
    }
  }
  const Outcome pieces = Simulation(script, false).run();
  check_decision(script, pieces);
  check_keys(script, pieces);
  const Outcome single = Simulation(script, true).run();
  FUZZ_CHECK(single == pieces, "fed one byte at a time, the outcome differs");
  return 0;
}
