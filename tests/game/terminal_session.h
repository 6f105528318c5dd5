// A real terminal running the program, its screen read back as text: what the tests
// that play in screen and in tmux wait on and compare.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ; // the process's environment, passed on to the terminal

using Screen = std::vector<std::string>;
constexpr int WIDTH = 80;
constexpr int HEIGHT = 24; // the size the tests give a detached terminal

// The line written where a program that ended left the cursor: screen's own notice
// ("terminated normally", "detached from window" when the terminal closed first,
// "terminated with exit status N", "killed by signal N"), and the one the shell in
// the tmux session writes ("exited with status N").
constexpr std::string_view END_NOTICE = "=== Command ";

// The pause between two readings of the screen while the test waits for it.
constexpr std::chrono::milliseconds SLICE{15};
// The longest wait for the screen to change or show a text.
constexpr std::chrono::seconds WAIT_BOUND{5};

// The program's path on $PATH, empty when it is not installed.
inline std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

inline bool row_has(const Screen& rows, std::string_view text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// The file's lines, as many as the screen has rows.
inline Screen read_rows(const std::filesystem::path& file) {
  Screen rows;
  std::ifstream in(file);
  for (std::string row; std::getline(in, row);) {
    rows.push_back(row);
  }
  rows.resize(HEIGHT);
  return rows;
}

// Runs the program to its end with the environment, `env` ("NAME=value") replacing
// what it names, its output in `output` when one is given. Spawned rather than forked:
// a copy of this (sanitized) process is slow to make, and the tests run the terminal's
// commands a few times a turn.
inline void run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env,
                        const std::filesystem::path& output = {}) {
  std::vector<std::string> vars = env;
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string_view entry(*var);
    const auto named = [&](const std::string& set) {
      return entry.starts_with(set.substr(0, set.find('=') + 1));
    };
    if (std::none_of(env.begin(), env.end(), named)) {
      vars.emplace_back(entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& var : vars) {
    envp.push_back(var.data());
  }
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// A terminal of the test's own running the program: keys typed into it, its screen
// read and waited on.
class TerminalSession {
public:
  TerminalSession() = default;
  virtual ~TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  virtual void type(const std::string& keys) = 0;
  // Waits for the program to end: whether it ended normally, as far as the terminal
  // tells.
  virtual bool ended_cleanly() = 0;

  // Once the program ended, the screen it left, without the terminal's notice of its end.
  Screen last_screen() {
    Screen rows = capture();
    for (std::string& row : rows) {
      if (row.starts_with(END_NOTICE)) {
        row.clear();
      }
    }
    return rows;
  }

  // The screen once it differs from `before` and two readings a slice apart agree;
  // `before` when nothing changed within the bound (the program ignored a key).
  Screen settled(const Screen& before) {
    Screen last;
    if (!poll([&] { return (last = capture()) != before; })) {
      return last;
    }
    std::this_thread::sleep_for(SLICE);
    poll([&] {
      Screen now = capture();
      const bool same = now == last;
      last = std::move(now);
      return same;
    });
    return last;
  }

  // Waits until some row contains text (`shown`) or none does (!`shown`).
  bool wait_for(std::string_view text, bool shown = true) {
    return poll([&] { return row_has(capture(), text) == shown; });
  }

  bool shows(std::string_view text) { return row_has(capture(), text); }

protected:
  virtual Screen capture() = 0;

  // Asks `ready` once a slice until it is, within the bound; whether it was.
  template <typename Ready>
  static bool poll(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
      if (ready()) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(SLICE);
    }
  }
};
