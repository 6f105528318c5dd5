// A detached GNU screen session of the tests' own, its screen read as text with
// `screen -X hardcopy`.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ; // the process's environment, passed on to screen

using Screen = std::vector<std::string>;
constexpr int WIDTH = 80;
constexpr int HEIGHT = 24; // a detached screen session's size

// The pause between two hardcopies while the test waits for the screen.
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

inline bool row_has(const Screen& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// A detached screen session of its own (own socket directory) running the program,
// directly or inside another terminal multiplexer (`wrapper`, a path or empty).
class ScreenSession {
public:
  ScreenSession(const std::string& screen, const std::filesystem::path& dir,
                const std::string& name, const std::string& wrapper)
      : screen_(screen), dir_(dir), name_(name) {
    std::ofstream(dir_ / "screenrc") << "startup_message off\nzombie kr\n";
    std::vector<std::string> args = {"-c", (dir_ / "screenrc").string(), "-S", name_, "-d", "-m"};
    if (!wrapper.empty()) {
      args.push_back(wrapper);
    }
    args.emplace_back(CHASE_BINARY);
    run(args);
  }
  ~ScreenSession() { run({"-S", name_, "-X", "quit"}); }
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;

  void stuff(const std::string& keys) { run({"-S", name_, "-X", "stuff", keys}); }

  // The screen once it differs from `before` and two hardcopies a slice apart agree;
  // `before` when nothing changed within the bound (the program ignored a key).
  Screen settled(const Screen& before) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    Screen last = hardcopy();
    while (last == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(SLICE);
      last = hardcopy();
    }
    if (last == before) {
      return last;
    }
    const auto settle_deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (std::chrono::steady_clock::now() < settle_deadline) {
      std::this_thread::sleep_for(SLICE);
      Screen now = hardcopy();
      if (now == last) {
        return now;
      }
      last = std::move(now);
    }
    return last;
  }

  // Waits until some row contains text (`shown`) or none does (!`shown`).
  bool wait_for(const std::string& text, bool shown = true) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
      if (row_has(hardcopy(), text) == shown) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(SLICE);
    }
  }

  bool shows(const std::string& text) { return row_has(hardcopy(), text); }

private:
  Screen hardcopy() {
    const std::filesystem::path file = dir_ / "hardcopy";
    std::filesystem::remove(file);
    run({"-S", name_, "-X", "hardcopy", file.string()});
    for (int tries = 0; tries < 200 && !std::filesystem::exists(file); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Screen rows;
    std::ifstream in(file);
    for (std::string row; std::getline(in, row);) {
      rows.push_back(row);
    }
    rows.resize(HEIGHT);
    return rows;
  }

  // Spawned rather than forked: a copy of this (sanitized) process is slow to make, and
  // the test runs screen a few times a turn.
  void run(const std::vector<std::string>& args) {
    std::vector<std::string> env = {"SCREENDIR=" + dir_.string(), "LC_ALL=C"};
    for (char** var = environ; *var != nullptr; ++var) {
      const std::string_view entry(*var);
      if (!entry.starts_with("SCREENDIR=") && !entry.starts_with("LC_ALL=")) {
        env.emplace_back(entry);
      }
    }
    std::vector<char*> envp;
    for (std::string& var : env) {
      envp.push_back(var.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(screen_.c_str())};
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, screen_.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }

  std::string screen_;
  std::filesystem::path dir_;
  std::string name_;
};
