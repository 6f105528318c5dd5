// The terminal backend in a pseudo-terminal, each figure beside a yardstick: start-up
// to the first prompt (a minimal program printing one line), key-to-screen latency
// and the CPU of one turn (a raw echo loop), and the CPU the game uses while it waits
// for a key.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/console_platform.h"
#include "tests/support/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* PROMPT = "Difficulty (1-10):";

[[noreturn]] void run_binary(const char* path, int report_fd) {
  close(report_fd);
  execl(path, path, static_cast<char*>(nullptr));
  _exit(127);
}

// The latency yardstick: raw mode, and every byte typed straight back.
[[noreturn]] void raw_echo(int report_fd) {
  close(report_fd);
  termios settings{};
  tcgetattr(STDIN_FILENO, &settings);
  cfmakeraw(&settings);
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, "ready", 5);
  char byte = 0;
  while (read(STDIN_FILENO, &byte, 1) == 1) {
    n = write(STDOUT_FILENO, &byte, 1);
  }
  _exit(0);
}

// The terminal backend alone, waiting for keys as the game does (polling, then an
// idle wait) and showing each key typed in the top-left cell.
[[noreturn]] void backend_echo(int report_fd) {
  close(report_fd);
  platform_install_default();
  ConsolePlatform& p = platform();
  const ConsoleHandle input = p.get_std_handle(StdStream::input);
  const ConsoleHandle output = p.get_std_handle(StdStream::output);
  ConsoleCell cell{'>', 7};
  for (;;) {
    ConsoleRect region{0, 0, 0, 0};
    p.write_output(output, &cell, {1, 1}, {0, 0}, region);
    InputRecord record;
    std::uint32_t count = 0;
    while (p.peek_input(input, &record, 1, count) && count == 0) {
      p.idle_wait(IDLE_WAIT_FOREVER);
    }
    p.read_input(input, &record, 1, count);
    if (count == 1 && record.event_type == EVENT_KEY && record.key.key_down) {
      cell.ch = record.key.ascii_char;
    }
  }
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void start_up(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    const auto start = Clock::now();
    PtySession pty([path](int report_fd) { run_binary(path, report_fd); }, {});
    if (!pty.wait_until([&] { return pty.screen_contains(PROMPT); })) {
      state.SkipWithError("no prompt");
      return;
    }
    state.SetIterationTime(seconds_since(start));
  }
}

// Left and right in turn, so every key changes the screen. Timed from the key to the
// first byte of the screen's answer; the median (counter median_us) is the figure
// that a loaded machine disturbs least.
void key_to_screen(benchmark::State& state, PtySession& pty) {
  bool left = true;
  std::vector<double> times;
  for (auto _ : state) {
    const std::size_t before = pty.output().size();
    const auto start = Clock::now();
    pty.type(left ? "g" : "h");
    left = !left;
    if (!pty.wait_until([&] { return pty.output().size() > before; }, 1000)) {
      state.SkipWithError("a key changed nothing on the screen");
      return;
    }
    times.push_back(seconds_since(start));
    state.SetIterationTime(times.back());
  }
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times.empty() ? 0 : times[times.size() / 2] * 1e6;
  state.counters["p99_us"] = times.empty() ? 0 : times[times.size() * 99 / 100] * 1e6;
}

// The CPU time the process has had, in nanoseconds, from the scheduler's statistics.
std::uint64_t cpu_ns(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
  std::uint64_t ns = 0;
  file >> ns;
  return ns;
}

// The program's CPU time per key, each key typed once the answer to the previous one
// has reached the screen (so every key goes the whole way: decoding, the program's
// work, the update). keys alternates between the two keys given.
void cpu_per_key(benchmark::State& state, PtySession& pty, const std::string& keys) {
  const pid_t pid = pty.program_pid();
  std::size_t next = 0;
  std::uint64_t total = 0;
  for (auto _ : state) {
    const std::size_t before = pty.output().size();
    const std::uint64_t cpu_before = cpu_ns(pid);
    pty.type(std::string(1, keys[next]));
    next = (next + 1) % keys.size();
    if (!pty.wait_until([&] { return pty.output().size() > before; }, 1000)) {
      state.SkipWithError("a key changed nothing on the screen");
      return;
    }
    // Lets the program finish the turn and go back to waiting.
    pty.wait_until([] { return false; }, 1);
    const std::uint64_t used = cpu_ns(pid) - cpu_before;
    total += used;
    state.SetIterationTime(static_cast<double>(used) * 1e-9);
  }
  state.counters["cpu_us_per_key"] =
      static_cast<double>(total) * 1e-3 / static_cast<double>(state.iterations());
}

long cpu_ticks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos) {
    return -1;
  }
  std::istringstream fields(text.substr(end + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) {
    fields >> skip; // state to cmajflt
  }
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return user + system;
}

// The CPU the program uses in 5 seconds without a key.
void cpu_while_waiting(benchmark::State& state, PtySession& pty) {
  const pid_t pid = pty.program_pid();
  double percent = 0;
  for (auto _ : state) {
    const long before = cpu_ticks(pid);
    const auto start = Clock::now();
    pty.wait_until([] { return false; }, 5000);
    const double elapsed = seconds_since(start);
    const long used = cpu_ticks(pid) - before;
    percent =
        100.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
    state.SetIterationTime(elapsed);
  }
  state.counters["cpu_percent"] = percent;
}

bool backend_ready(PtySession& pty) {
  return pty.wait_until(
      [&] { return pty.program_pid() > 0 && pty.row(0).find('>') != std::string::npos; });
}

void BM_KeyToScreen_Backend(benchmark::State& state) {
  PtySession pty(backend_echo, {});
  if (!backend_ready(pty)) {
    state.SkipWithError("the backend never showed its cell");
    return;
  }
  key_to_screen(state, pty);
}
BENCHMARK(BM_KeyToScreen_Backend)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_CpuWhileWaitingForAKey_Backend(benchmark::State& state) {
  PtySession pty(backend_echo, {});
  if (!backend_ready(pty)) {
    state.SkipWithError("the backend never showed its cell");
    return;
  }
  cpu_while_waiting(state, pty);
}
BENCHMARK(BM_CpuWhileWaitingForAKey_Backend)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

#ifdef CHASE_BINARY

// The game on its board (difficulty 1: few gaps, so a few moves rarely end it).
bool chase_on_board(PtySession& pty) {
  if (!pty.wait_until([&] { return pty.screen_contains(PROMPT); })) {
    return false;
  }
  pty.type("1\r");
  return pty.wait_until([&] { return pty.row(20).find('K') != std::string::npos; });
}

void BM_StartUpToFirstPrompt_Chase(benchmark::State& state) {
  start_up(state, CHASE_BINARY);
}
BENCHMARK(BM_StartUpToFirstPrompt_Chase)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The screen's rows as text.
std::string board_text(const PtySession& pty) {
  std::string text;
  for (int row = 0; row < pty.height(); ++row) {
    text += pty.row(row) + "\n";
  }
  return text;
}

// One key, then the screen's answer.
void play(PtySession& pty, char key) {
  const std::string before = board_text(pty);
  pty.type(std::string(1, key));
  pty.wait_until([&] { return board_text(pty) != before; }, 1000);
}

// Left and right between two columns of the player's row with a barrier above both,
// so that no turn scrolls the field: the keys of an ordinary turn, "gh" or "hg", or
// empty when the game has no such place or ended while it was looked for.
std::string ordinary_turn_keys(PtySession& pty) {
  // The dog climbs to where it stays (or gets away) within a few turns.
  for (int turn = 0; turn < 20; ++turn) {
    play(pty, turn % 2 == 0 ? 'g' : 'h');
  }
  pty.wait_quiet(50, 2000);
  const std::string barrier = pty.row(19);
  const std::size_t player = pty.row(20).find('K');
  if (pty.screen_contains("dog") || player == std::string::npos || player + 1 >= barrier.size() ||
      barrier[player] != '-') {
    return {};
  }
  if (player > 10 && barrier[player - 1] == '-') {
    return "gh";
  }
  if (player < 29 && barrier[player + 1] == '-') {
    return "hg";
  }
  return {};
}

// The CPU of one ordinary turn of the game (two markers moved) on a terminal of the
// size given: the whole path from the key's bytes to the update's.
void BM_TurnCpu_Chase(benchmark::State& state) {
  const PtySession::Options options(static_cast<int>(state.range(0)),
                                    static_cast<int>(state.range(1)));
  // A game with no such place, or whose dog gets away at once, is started again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    PtySession pty([](int report_fd) { run_binary(CHASE_BINARY, report_fd); }, options);
    if (!chase_on_board(pty)) {
      state.SkipWithError("the board never appeared");
      return;
    }
    const std::string keys = ordinary_turn_keys(pty);
    if (keys.empty()) {
      continue;
    }
    const std::string field = pty.row(1) + pty.row(19);
    cpu_per_key(state, pty, keys);
    if (pty.screen_contains("dog") || pty.row(1) + pty.row(19) != field) {
      state.SkipWithError("a turn was not an ordinary one");
    }
    return;
  }
  state.SkipWithError("every game ended at once");
}
BENCHMARK(BM_TurnCpu_Chase)
    ->Args({80, 25})
    ->Args({200, 60})
    ->Args({400, 200})
    ->UseManualTime()
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

void BM_KeyToScreen_Chase(benchmark::State& state) {
  PtySession pty({});
  if (!chase_on_board(pty)) {
    state.SkipWithError("the board never appeared");
    return;
  }
  key_to_screen(state, pty);
  if (pty.screen_contains("dog")) {
    state.SkipWithError("the game ended during the run");
  }
}
BENCHMARK(BM_KeyToScreen_Chase)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_CpuWhileWaitingForAKey_Chase(benchmark::State& state) {
  PtySession pty({});
  if (!chase_on_board(pty)) {
    state.SkipWithError("the board never appeared");
    return;
  }
  cpu_while_waiting(state, pty);
}
BENCHMARK(BM_CpuWhileWaitingForAKey_Chase)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

#endif

void BM_StartUpToFirstLine_OneLineProgram(benchmark::State& state) {
  start_up(state, ONE_LINE_PROGRAM);
}
BENCHMARK(BM_StartUpToFirstLine_OneLineProgram)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_KeyToScreen_RawEcho(benchmark::State& state) {
  PtySession pty(raw_echo, {});
  if (!pty.wait_until([&] { return pty.output().find("ready") != std::string::npos; })) {
    state.SkipWithError("the echo program never started");
    return;
  }
  key_to_screen(state, pty);
}
BENCHMARK(BM_KeyToScreen_RawEcho)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The floor under a turn's CPU: a key read and its byte written back.
void BM_TurnCpu_RawEcho(benchmark::State& state) {
  PtySession pty(raw_echo, {});
  if (!pty.wait_until([&] { return pty.output().find("ready") != std::string::npos; })) {
    state.SkipWithError("the echo program never started");
    return;
  }
  cpu_per_key(state, pty, "gh");
}
BENCHMARK(BM_TurnCpu_RawEcho)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace
