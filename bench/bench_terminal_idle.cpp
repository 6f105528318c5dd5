// Many games idle on one machine, as a server hosting one game per connection runs
// them: each in a pseudo-terminal of its own as its controlling terminal, its
// start-up queries answered, left alone at the difficulty prompt and then in play.
// Figures: wake-ups per second per game (voluntary context switches of all its
// threads), the CPU of all of them, the memory each adds (PSS), and the key-to-screen
// latency of one game while the others idle next to the same game alone.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

#ifdef CHASE_BINARY

using Clock = std::chrono::steady_clock;

constexpr const char* PROMPT = "Difficulty (1-10): ";
constexpr const char* CURSOR_QUERY = "\x1b[6n";
constexpr int IDLE_SECONDS = 10;
constexpr int LATENCY_KEYS = 400;
constexpr int START_MS = 10000; // for one game to reach its prompt or its board

// One game in its pseudo-terminal; the master end is the server's side.
struct Game {
  pid_t pid = -1;
  int master = -1;
  std::string output; // what it wrote since the last clear
  int queries = 0;    // cursor queries answered
};

// The start-up asks where the cursor stands twice: at the start, and after a space
// and a request to repeat it (three columns on where the terminal repeats).
void answer_queries(Game& game) {
  std::size_t at = 0;
  int seen = 0;
  while ((at = game.output.find(CURSOR_QUERY, at)) != std::string::npos) {
    ++seen;
    at += 4;
  }
  for (; game.queries < seen; ++game.queries) {
    const char* reply = game.queries == 0 ? "\x1b[1;1R" : "\x1b[1;4R";
    [[maybe_unused]] const ssize_t n = write(game.master, reply, 6);
  }
}

// Reads what the game wrote, waiting at most ms for the first byte; false when
// nothing came.
bool take_output(Game& game, int ms) {
  pollfd p{game.master, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0 || (p.revents & POLLIN) == 0) {
    return false;
  }
  char bytes[4096];
  const ssize_t n = read(game.master, bytes, sizeof bytes);
  if (n <= 0) {
    return false;
  }
  game.output.append(bytes, static_cast<std::size_t>(n));
  answer_queries(game);
  return true;
}

bool wait_for(Game& game, const std::string& text, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (game.output.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    take_output(game, static_cast<int>(left));
  }
  return true;
}

// Reads until the game has written nothing for quiet_ms.
void drain(Game& game, int quiet_ms) {
  while (take_output(game, quiet_ms)) {
  }
}

// As a server starts a session: a new pseudo-terminal of 80 by 25, a new session
// whose controlling terminal it is, the game with standard streams on it.
Game start_game() {
  Game game;
  game.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (game.master < 0 || grantpt(game.master) != 0 || unlockpt(game.master) != 0) {
    return game;
  }
  const winsize size{25, 80, 0, 0};
  ioctl(game.master, TIOCSWINSZ, &size);
  const std::string slave = ptsname(game.master);
  game.pid = fork();
  if (game.pid == 0) {
    setsid();
    const int fd = open(slave.c_str(), O_RDWR); // the controlling terminal
    if (fd < 0) {
      _exit(126);
    }
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    if (fd > STDERR_FILENO) {
      close(fd);
    }
    setenv("TERM", "xterm-256color", 1);
    execl(CHASE_BINARY, CHASE_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return game;
}

void end_game(Game& game) {
  if (game.pid > 0) {
    kill(game.pid, SIGKILL);
    waitpid(game.pid, nullptr, 0);
  }
  if (game.master >= 0) {
    close(game.master);
  }
  game = Game{};
}

// Difficulty 1: two gaps a row, the dog far away, few endings in a few moves.
bool start_playing(Game& game) {
  game.output.clear();
  [[maybe_unused]] const ssize_t n = write(game.master, "1\r", 2);
  if (!wait_for(game, "K", START_MS)) {
    return false;
  }
  drain(game, 20);
  return true;
}

// Sums a field over every thread of the process.
struct ProcessTimes {
  long long voluntary_switches = 0;
  long long cpu_ns = 0;
};

ProcessTimes process_times(pid_t pid) {
  ProcessTimes times;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(status, line)) {
      if (line.rfind(key, 0) == 0) {
        times.voluntary_switches += std::stoll(line.substr(key.size()));
      }
    }
    std::ifstream schedstat(task.path() / "schedstat");
    long long ns = 0;
    schedstat >> ns;
    times.cpu_ns += ns;
  }
  return times;
}

// Proportional set size: the pages of the process, those shared with others divided
// among them (so the program's code counts once across all the games).
long long pss_kib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind("Pss:", 0) == 0) {
      return std::stoll(line.substr(4));
    }
  }
  return -1;
}

struct IdleFigures {
  double wakeups_per_second = 0; // per game, mean
  double wakeups_max = 0;        // per game per second, the busiest game
  double cpu_percent = 0;        // of one core, all games together
};

IdleFigures leave_idle(const std::vector<Game>& games) {
  std::this_thread::sleep_for(std::chrono::seconds(1)); // the last updates settle
  std::vector<ProcessTimes> before;
  for (const Game& game : games) {
    before.push_back(process_times(game.pid));
  }
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(IDLE_SECONDS));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  IdleFigures figures;
  long long switches = 0;
  long long cpu_ns = 0;
  for (std::size_t i = 0; i < games.size(); ++i) {
    const ProcessTimes after = process_times(games[i].pid);
    const long long woken = after.voluntary_switches - before[i].voluntary_switches;
    switches += woken;
    cpu_ns += after.cpu_ns - before[i].cpu_ns;
    figures.wakeups_max = std::max(figures.wakeups_max, static_cast<double>(woken) / seconds);
  }
  figures.wakeups_per_second =
      static_cast<double>(switches) / seconds / static_cast<double>(games.size());
  figures.cpu_percent = 100.0 * static_cast<double>(cpu_ns) * 1e-9 / seconds;
  return figures;
}

// Times from a key written to the first byte of the screen's answer, in µs, for
// LATENCY_KEYS moves left and right added to times; a game that ends meanwhile is
// replaced. False when a key went unanswered.
bool key_latencies(Game& game, std::vector<double>& times) {
  const std::size_t wanted = times.size() + LATENCY_KEYS;
  bool left = true;
  while (times.size() < wanted) {
    game.output.clear();
    const auto start = Clock::now();
    [[maybe_unused]] const ssize_t n = write(game.master, left ? "g" : "h", 1);
    left = !left;
    if (!take_output(game, 1000)) {
      return false;
    }
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    drain(game, 5);
    if (game.output.find("dog") != std::string::npos) {
      end_game(game);
      game = start_game();
      if (!wait_for(game, PROMPT, START_MS) || !start_playing(game)) {
        return false;
      }
    }
  }
  return true;
}

// The time below which `share` of the times lie, -1 without times.
double quantile(std::vector<double> times, double share) {
  if (times.empty()) {
    return -1;
  }
  std::sort(times.begin(), times.end());
  return times[static_cast<std::size_t>(share * static_cast<double>(times.size() - 1))];
}

// Every game and the bench need a descriptor each: the soft limit up to the hard one.
bool enough_descriptors(std::size_t games) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > games + 64;
}

void BM_IdleGames_Chase(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  if (!enough_descriptors(count)) {
    state.SkipWithError("RLIMIT_NOFILE is below one descriptor per game");
    return;
  }
  for (auto _ : state) {
    std::vector<Game> games(count);
    const auto end_all = [&] {
      for (Game& game : games) {
        end_game(game);
      }
    };
    // The measured game, alone on the machine.
    games[0] = start_game();
    if (!wait_for(games[0], PROMPT, START_MS) || !start_playing(games[0])) {
      state.SkipWithError("the first game never showed its board");
      end_all();
      return;
    }
    // Alone both before the others start and after they end, so that a load that
    // changes meanwhile (other work on the machine) weighs on both figures alike.
    std::vector<double> alone;
    std::vector<double> among_idle;
    key_latencies(games[0], alone);

    for (std::size_t i = 1; i < count; ++i) {
      games[i] = start_game();
      if (games[i].pid < 0 || !wait_for(games[i], PROMPT, START_MS)) {
        state.SkipWithError(("game " + std::to_string(i) +
                             " never prompted (pseudo-terminals, processes or memory "
                             "exhausted?)")
                                .c_str());
        end_all();
        return;
      }
      drain(games[i], 2);
    }
    const std::vector<Game> prompting(games.begin() + 1, games.end());
    const IdleFigures at_prompt = leave_idle(count > 1 ? prompting : games);

    for (std::size_t i = 1; i < count; ++i) {
      if (!start_playing(games[i])) {
        state.SkipWithError(("game " + std::to_string(i) + " never showed its board").c_str());
        end_all();
        return;
      }
    }
    const IdleFigures in_play = leave_idle(games);

    long long pss = 0;
    for (const Game& game : games) {
      pss += pss_kib(game.pid);
    }
    key_latencies(games[0], among_idle);
    for (std::size_t i = 1; i < count; ++i) {
      end_game(games[i]);
    }
    key_latencies(games[0], alone);
    end_all();
    const double alone_us = quantile(alone, 0.5);
    const double among_idle_us = quantile(among_idle, 0.5);

    state.SetIterationTime(2.0 * IDLE_SECONDS);
    state.counters["prompt_wakeups_per_s"] = at_prompt.wakeups_per_second;
    state.counters["prompt_wakeups_max"] = at_prompt.wakeups_max;
    state.counters["prompt_cpu_pct"] = at_prompt.cpu_percent;
    state.counters["play_wakeups_per_s"] = in_play.wakeups_per_second;
    state.counters["play_wakeups_max"] = in_play.wakeups_max;
    state.counters["play_cpu_pct"] = in_play.cpu_percent;
    state.counters["pss_kib_per_game"] =
        static_cast<double>(pss) / static_cast<double>(games.size());
    state.counters["latency_alone_us"] = alone_us;
    state.counters["latency_among_idle_us"] = among_idle_us;
    // The fastest tenth: the path itself, with less of the waits for a processor that
    // other work on a shared machine adds to the median.
    state.counters["latency_alone_p10_us"] = quantile(alone, 0.1);
    state.counters["latency_among_idle_p10_us"] = quantile(among_idle, 0.1);
    state.counters["latency_ratio"] =
        alone_us > 0 && among_idle_us > 0 ? among_idle_us / alone_us : 0;
  }
}
BENCHMARK(BM_IdleGames_Chase)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

#endif

} // namespace
