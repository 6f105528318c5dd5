// What one key costs the release program in a pseudo-terminal, beside a raw echo
// (a blocking read, the bytes written back) that is the floor under any program:
// key-to-screen latency, the two measured key by key in turn in one run so that a
// loaded machine disturbs both alike; and the system calls per key, counted by
// strace. Keys at the difficulty prompt (the line editor) and in play (the turn
// loop). CHASE_PROGRAM in the environment names another build of the program to
// measure, such as an older one.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#if defined(__APPLE__) || defined(__NetBSD__) || defined(__OpenBSD__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr char BACKSPACE = 0x7F;
// An answer has ended when the terminal stays silent this long; the program is then
// back in its wait, so the next key finds it where a typist's key would.
constexpr int QUIET_MS = 2;
constexpr int ANSWER_MS = 1000;

const char* chase_path() {
  const char* program = std::getenv("CHASE_PROGRAM");
  return program != nullptr ? program : CHASE_BINARY;
}

// A program on the slave side of a pseudo-terminal of its own, 80 by 25, read and
// typed into through the master side.
class Terminal {
public:
  explicit Terminal(const std::function<void()>& program) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      program();
      _exit(127);
    }
  }
  ~Terminal() {
    stop(SIGKILL);
    if (master_ >= 0) {
      close(master_);
    }
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends the process the signal and waits for its end.
  void stop(int signo) {
    if (pid_ > 0) {
      kill(pid_, signo);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  const std::string& output() const { return output_; }

  // Microseconds from the key's write until its answer can be read (negative when
  // none came), and the CPU time the program spent on the key and its answer.
  struct Answer {
    double us = -1;
    std::uint64_t cpu_ns = 0;
  };
  Answer key(const std::string& bytes) {
    const std::size_t before = output_.size();
    const std::uint64_t cpu_before = cpu_ns();
    const auto start = Clock::now();
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return {};
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ANSWER_MS) <= 0) {
      return {};
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    take_until_quiet(QUIET_MS);
    if (output_.size() == before) {
      return {};
    }
    return {us, cpu_ns() - cpu_before};
  }

  // Takes in output until text has appeared since byte `from` and the terminal is
  // quiet; false when it did not appear within ms.
  bool wait_for(const std::string& text, std::size_t from, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() >= deadline) {
        return false;
      }
      take_until_quiet(10);
    }
    take_until_quiet(50);
    return true;
  }

private:
  // The CPU time the process has had, from the scheduler's statistics.
  std::uint64_t cpu_ns() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/schedstat");
    std::uint64_t ns = 0;
    file >> ns;
    return ns;
  }

  void take_until_quiet(int quiet_ms) {
    char bytes[65536];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, quiet_ms) > 0) {
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n <= 0) {
        return;
      }
      output_.append(bytes, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

[[noreturn]] void raw_echo() {
  termios settings{};
  tcgetattr(STDIN_FILENO, &settings);
  cfmakeraw(&settings);
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, "ready", 5);
  char bytes[64];
  ssize_t got = 0;
  while ((got = read(STDIN_FILENO, bytes, sizeof bytes)) > 0) {
    n = write(STDOUT_FILENO, bytes, static_cast<std::size_t>(got));
  }
  _exit(0);
}

void run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
}

// Where the keys go: the difficulty prompt, or the board after difficulty 1 (few
// gaps, so games last).
enum class Stage { prompt, play };

// Left and right in play, so every key moves both markers; a digit and Backspace at
// the prompt, so every key changes the line.
std::string stage_key(Stage stage, std::size_t i) {
  if (stage == Stage::prompt) {
    return i % 2 == 0 ? "1" : std::string(1, BACKSPACE);
  }
  return i % 2 == 0 ? "g" : "h";
}

bool reach(Terminal& terminal, Stage stage) {
  if (!terminal.started() || !terminal.wait_for("Difficulty", 0, 5000)) {
    return false;
  }
  if (stage == Stage::play) {
    const std::size_t from = terminal.output().size();
    terminal.key("1\r");
    return terminal.wait_for("K", from, 5000);
  }
  return true;
}

std::unique_ptr<Terminal> start_chase(Stage stage, const std::vector<std::string>& prefix = {}) {
  std::vector<std::string> args = prefix;
  args.emplace_back(chase_path());
  auto terminal = std::make_unique<Terminal>([&args] { run_program(args); });
  return reach(*terminal, stage) ? std::move(terminal) : nullptr;
}

struct Figures {
  double median = 0;
  double p99 = 0;
};

Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return us.empty() ? Figures{} : Figures{us[us.size() / 2], us[us.size() * 99 / 100]};
}

// One key to the game and one to the echo for each iteration, which goes first
// taking turns; a game that ends is started again (its ending's key is not counted).
// Beside the latencies, each program's CPU per key.
void key_beside_echo(benchmark::State& state, Stage stage) {
  Terminal echo(raw_echo);
  std::unique_ptr<Terminal> chase = start_chase(stage);
  if (!echo.wait_for("ready", 0, 5000) || !chase) {
    state.SkipWithError("a program did not start");
    return;
  }
  std::vector<double> game_us;
  std::vector<double> echo_us;
  std::vector<double> pair_ratios; // each key's against the echo's beside it
  std::uint64_t game_cpu_ns = 0;
  std::uint64_t echo_cpu_ns = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string key = stage_key(stage, i);
    const bool echo_first = (i / 2) % 2 == 1;
    ++i;
    const std::size_t from = chase->output().size();
    Terminal::Answer floor = echo_first ? echo.key(key) : Terminal::Answer{};
    const Terminal::Answer game = chase->key(key);
    if (!echo_first) {
      floor = echo.key(key);
    }
    if (game.us < 0 || floor.us < 0) {
      state.SkipWithError("a key was not answered");
      return;
    }
    if (chase->output().find("dog", from) != std::string::npos) {
      chase = start_chase(stage);
      if (!chase) {
        state.SkipWithError("the game did not start again");
        return;
      }
    } else {
      game_us.push_back(game.us);
      pair_ratios.push_back(game.us / floor.us);
      game_cpu_ns += game.cpu_ns;
    }
    echo_us.push_back(floor.us);
    echo_cpu_ns += floor.cpu_ns;
    state.SetIterationTime(game.us * 1e-6);
  }
  const Figures g = figures(game_us);
  const Figures e = figures(echo_us);
  state.counters["game_median_us"] = g.median;
  state.counters["game_p99_us"] = g.p99;
  state.counters["echo_median_us"] = e.median;
  state.counters["echo_p99_us"] = e.p99;
  state.counters["median_ratio"] = e.median > 0 ? g.median / e.median : 0;
  // Load that comes and goes during a run moves both keys of a pair alike.
  state.counters["pair_ratio_median"] = figures(pair_ratios).median;
  state.counters["game_cpu_us"] = game_us.empty() ? 0
                                                  : static_cast<double>(game_cpu_ns) * 1e-3 /
                                                        static_cast<double>(game_us.size());
  state.counters["echo_cpu_us"] = echo_us.empty() ? 0
                                                  : static_cast<double>(echo_cpu_ns) * 1e-3 /
                                                        static_cast<double>(echo_us.size());
}

void BM_KeyBesideEcho_Prompt(benchmark::State& state) {
  key_beside_echo(state, Stage::prompt);
}
BENCHMARK(BM_KeyBesideEcho_Prompt)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

void BM_KeyBesideEcho_Play(benchmark::State& state) {
  key_beside_echo(state, Stage::play);
}
BENCHMARK(BM_KeyBesideEcho_Play)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// strace's table of calls: each system call's count.
std::map<std::string, long> read_call_counts(const std::string& path) {
  std::map<std::string, long> calls;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) {
      words.push_back(word);
    }
    // % time, seconds, usecs/call, calls, [errors,] syscall
    if (words.size() >= 5 && std::isdigit(static_cast<unsigned char>(words[3][0])) != 0 &&
        words.back() != "total") {
      calls[words.back()] = std::stol(words[3]);
    }
  }
  return calls;
}

// The program under strace at the stage, given keys keys, then strace stopped (it
// writes its table); each system call's count.
std::map<std::string, long> traced_calls(Stage stage, std::size_t keys, bool& ok) {
  char table[] = "/tmp/chase-strace-XXXXXX";
  const int file = mkstemp(table);
  if (file >= 0) {
    close(file);
  }
  std::unique_ptr<Terminal> chase = start_chase(stage, {"strace", "-f", "-c", "-I2", "-o", table});
  ok = chase != nullptr;
  for (std::size_t i = 0; ok && i < keys; ++i) {
    ok =
        chase->key(stage_key(stage, i)).us >= 0 && chase->output().find("dog") == std::string::npos;
  }
  // strace writes its table when it stops; the program it leaves ends with the
  // terminal.
  if (chase) {
    chase->stop(SIGTERM);
  }
  std::map<std::string, long> calls = read_call_counts(table);
  unlink(table);
  ok = ok && !calls.empty();
  return calls;
}

// The calls of keys keys less those of a run without keys: what the keys alone made.
void calls_per_key(benchmark::State& state, Stage stage) {
  if (system("strace -V >/dev/null 2>&1") != 0) {
    state.SkipWithError("strace is not installed");
    return;
  }
  constexpr std::size_t KEYS = 200;
  for (auto _ : state) {
    bool ok_idle = false;
    bool ok_keys = false;
    std::map<std::string, long> idle = traced_calls(stage, 0, ok_idle);
    const std::map<std::string, long> typed = traced_calls(stage, KEYS, ok_keys);
    if (!ok_idle || !ok_keys) {
      state.SkipWithError("the traced game did not take its keys");
      return;
    }
    double total = 0;
    for (const auto& [name, count] : typed) {
      const double per_key = static_cast<double>(count - idle[name]) / KEYS;
      if (per_key >= 0.05) {
        state.counters[name] = per_key;
        total += per_key;
      }
    }
    state.counters["calls_per_key"] = total;
  }
}

void BM_SystemCallsPerKey_Prompt(benchmark::State& state) {
  calls_per_key(state, Stage::prompt);
}
BENCHMARK(BM_SystemCallsPerKey_Prompt)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SystemCallsPerKey_Play(benchmark::State& state) {
  calls_per_key(state, Stage::play);
}
BENCHMARK(BM_SystemCallsPerKey_Play)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
