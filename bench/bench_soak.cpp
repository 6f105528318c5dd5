// A long session: the release program in a pseudo-terminal (which answers its start-up
// queries as a terminal would) plays a million turns of one game. Most keys only pass
// the turn; every hundredth moves the player to a neighbouring column where nothing
// happens, and once every thousand turns, where the rules allow, moves that scroll the
// field end the burst, every one checked on the rules first so that the game never
// ends. Reported: peak memory after the first thousand turns and
// at the end, open descriptors at the start and at the end, and the CPU per turn over
// each tenth of the run.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/soak_plan.h"
#include "tests/support/pty_session.h"

namespace {

#ifdef CHASE_BINARY

// Keys are typed in bursts, each once the last is played: the key queue keeps the
// newest 511 keys of a longer burst typed faster than the game takes them.
constexpr int BURST_TURNS = 100;
constexpr int BURSTS_PER_SCROLL = 10;
constexpr int TENTHS = 10;
constexpr int WAIT_MS = 10000;

// Reads the board off the screen: the barrier rows, 'K' on the player's row, 'D'.
bool read_board(const PtySession& pty, SoakBoard& board) {
  for (int k = 1; k <= 10; ++k) {
    const std::string row = pty.row(2 * k - 1);
    if (row.size() < 30) {
      return false;
    }
    board.barriers[static_cast<std::size_t>(k - 1)] = row.substr(10, 20);
  }
  const std::size_t player = pty.row(SOAK_PLAYER_ROW - 1).find('K');
  board.player = player == std::string::npos ? 0 : static_cast<int>(player) - 9;
  board.dog = 0;
  for (int row = 3; row <= SOAK_PLAYER_ROW; row += 2) {
    const std::size_t dog = pty.row(row - 1).find('D');
    if (dog != std::string::npos && static_cast<int>(dog) - 9 == 21 - board.player) {
      board.dog = row;
    }
  }
  return board.player >= 1 && board.player <= 20 && board.dog != 0;
}

// The screen shows the board: its markers and every row seen.
bool shows(const PtySession& pty, const SoakBoard& want) {
  SoakBoard shown;
  if (!read_board(pty, shown) || shown.player != want.player || shown.dog != want.dog) {
    return false;
  }
  for (std::size_t k = 0; k < 10; ++k) {
    if (want.barriers[k][0] != '?' && shown.barriers[k] != want.barriers[k]) {
      return false;
    }
  }
  return true;
}

std::uint64_t cpu_ns(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
  std::uint64_t ns = 0;
  file >> ns;
  return ns;
}

// A field of /proc/PID/status or /proc/PID/io ("VmHWM:", "rchar:"), -1 when missing.
long proc_field(pid_t pid, const char* file_name, const std::string& field) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + file_name);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::stol(line.substr(field.size()));
    }
  }
  return -1;
}

int open_descriptors(pid_t pid) {
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (dir == nullptr) {
    return -1;
  }
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    count += entry->d_name[0] != '.' ? 1 : 0;
  }
  closedir(dir);
  return count;
}

// One burst of keys: passes, then the moves that scroll the field, or else one move
// where nothing happens, or else the moves to a board that has one, so that the screen
// shows when the burst has been played. The board becomes the one they lead to.
struct Burst {
  std::string keys;
  bool scrolls = false;
  bool visible_end = false;
};

// Boards with no scroll ahead, by the player's column and the dog's row, for the field
// as it is: without a scroll the answer cannot change, and the search is long.
using NoScroll = std::set<std::pair<int, int>>;

Burst next_burst(SoakBoard& board, bool scroll, NoScroll& no_scroll) {
  Burst burst;
  std::string end;
  if (scroll && no_scroll.count({board.player, board.dog}) == 0) {
    // A scroll with two more ahead if there is one; else one that may be the last.
    for (int ahead = 2; ahead >= 0 && end.empty(); --ahead) {
      end = soak_scroll_plan(board, ahead);
    }
    if (end.empty()) {
      no_scroll.insert({board.player, board.dog});
    }
  }
  if (end.empty()) {
    end = soak_quiet_moves(board).substr(0, 1);
  }
  if (end.empty()) {
    end = soak_path_to_quiet(board);
  }
  if (end.size() >= BURST_TURNS) {
    end.clear();
  }
  for (std::size_t i = end.size(); i < BURST_TURNS; ++i) {
    burst.keys += i % 2 == 0 ? 'x' : ' ';
  }
  for (const char key : end) {
    burst.scrolls = soak_move(board, key) == SoakTurn::scrolled || burst.scrolls;
  }
  burst.keys += end;
  burst.visible_end = !end.empty();
  return burst;
}

// The screen beside the board the rules predicted, for a run that went otherwise.
void report_mismatch(const PtySession& pty, const SoakBoard& want) {
  std::fprintf(stderr, "predicted: player %d, dog row %d\n", want.player, want.dog);
  for (int row = 0; row < pty.height(); ++row) {
    const bool barrier = row % 2 == 1 && row < 20;
    std::fprintf(stderr, "%2d |%s| %s\n", row + 1, pty.row(row).c_str(),
                 barrier ? want.barriers[static_cast<std::size_t>(row / 2)].c_str() : "");
  }
}

// Until the program has played the burst: the screen shows where its last move led,
// or, after passes only, the program has read every key and its CPU time stands still.
bool played(PtySession& pty, const Burst& burst, const SoakBoard& board, long& read_before) {
  const pid_t pid = pty.program_pid();
  const long want_read = read_before + static_cast<long>(burst.keys.size());
  bool done = false;
  if (burst.visible_end) {
    done = pty.wait_until([&] { return shows(pty, board); }, WAIT_MS);
  } else {
    done = pty.wait_until([&] { return proc_field(pid, "io", "rchar:") >= want_read; }, WAIT_MS);
    for (std::uint64_t cpu = 0; done && cpu != cpu_ns(pid);) {
      cpu = cpu_ns(pid);
      pty.pump(5);
    }
  }
  read_before = proc_field(pid, "io", "rchar:");
  return done;
}

// The game on its first board, read off the screen; null when it never got there,
// ended at once, or cannot scroll the field twice without ending. Difficulty 6, seven
// gaps a row: with two, a few scrolls bring the dog down beside a player who can no
// longer move without catching it; with nine, a move rarely leaves everything as it
// was, which the bursts end with.
std::unique_ptr<PtySession> start_game(SoakBoard& board) {
  auto pty = std::make_unique<PtySession>(PtySession::Options{});
  if (!pty->wait_for_text("Difficulty")) {
    return nullptr;
  }
  pty->type("6\r");
  if (!pty->wait_until([&] { return read_board(*pty, board); })) {
    return nullptr;
  }
  // The first turn's check may still be moving the dog.
  pty->wait_quiet(50, 2000);
  if (!read_board(*pty, board) || pty->screen_contains("dog") ||
      soak_scroll_plan(board, 2).empty()) {
    return nullptr;
  }
  return pty;
}

void BM_Soak_Chase(benchmark::State& state) {
  const auto turns = static_cast<int>(state.range(0));
  const int bursts = turns / BURST_TURNS;
  for (auto _ : state) {
    SoakBoard board;
    std::unique_ptr<PtySession> session;
    for (int attempt = 0; attempt < 20 && session == nullptr; ++attempt) {
      session = start_game(board);
    }
    if (session == nullptr) {
      state.SkipWithError("the board never appeared");
      return;
    }
    PtySession& pty = *session;
    const pid_t pid = pty.program_pid();
    const int fds_start = open_descriptors(pid);
    long read_before = proc_field(pid, "io", "rchar:");
    long hwm_first = -1;
    long hwm_last = proc_field(pid, "status", "VmHWM:");
    int hwm_grew_at = 0; // the last turn after which the peak grew
    int scrolls = 0;
    int unseen_ends = 0;
    NoScroll no_scroll;
    std::vector<double> tenth_us;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t cpu_tenth = cpu_ns(pid);
    for (int b = 0; b < bursts; ++b) {
      const Burst burst = next_burst(board, (b + 1) % BURSTS_PER_SCROLL == 0, no_scroll);
      pty.type(burst.keys);
      if (!played(pty, burst, board, read_before)) {
        report_mismatch(pty, board);
        state.SkipWithError(("burst " + std::to_string(b) + " went other than planned").c_str());
        return;
      }
      if (pty.ended() || pty.screen_contains("dog")) {
        state.SkipWithError(("the game ended in burst " + std::to_string(b)).c_str());
        return;
      }
      scrolls += burst.scrolls ? 1 : 0;
      unseen_ends += burst.visible_end ? 0 : 1;
      // The rows the scroll brought in.
      if (burst.scrolls) {
        no_scroll.clear();
      }
      if (burst.scrolls && !read_board(pty, board)) {
        state.SkipWithError("the board could not be read");
        return;
      }
      const int played_turns = (b + 1) * BURST_TURNS;
      const long hwm = proc_field(pid, "status", "VmHWM:");
      if (played_turns == 1000) {
        hwm_first = hwm;
      }
      if (hwm > hwm_last) {
        hwm_last = hwm;
        hwm_grew_at = played_turns;
      }
      if (played_turns % (turns / TENTHS) == 0) {
        const std::uint64_t now = cpu_ns(pid);
        tenth_us.push_back(static_cast<double>(now - cpu_tenth) * 1e-3 /
                           (static_cast<double>(turns) / TENTHS));
        cpu_tenth = now;
      }
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["turns"] = turns;
    state.counters["rss_kib_1k"] = static_cast<double>(hwm_first);
    state.counters["rss_kib_end"] = static_cast<double>(proc_field(pid, "status", "VmHWM:"));
    state.counters["rss_grew_at_turn"] = hwm_grew_at;
    state.counters["fds_start"] = fds_start;
    state.counters["fds_end"] = open_descriptors(pid);
    state.counters["scrolls"] = scrolls;
    state.counters["bursts_unseen"] = unseen_ends;
    for (std::size_t t = 0; t < tenth_us.size(); ++t) {
      state.counters["cpu_us_t" + std::to_string(t + 1)] = tenth_us[t];
    }
    if (!tenth_us.empty()) {
      state.counters["cpu_last_over_first"] = tenth_us.back() / tenth_us.front();
    }
    pty.type("q");
    pty.wait_exit(5000);
  }
}
BENCHMARK(BM_Soak_Chase)

    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

#endif

} // namespace
