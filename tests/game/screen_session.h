// A detached GNU screen session of the tests' own, its screen read as text with
// `screen -X hardcopy`.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/terminal_session.h"

// A detached screen session of its own (own socket directory) running the program,
// directly or inside another terminal multiplexer (`wrapper`, a path or empty).
class ScreenSession : public TerminalSession {
public:
  ScreenSession(const std::string& screen, const std::filesystem::path& dir,
                const std::string& name, const std::string& wrapper)
      : screen_(screen), dir_(dir), name_(name), wrapped_(!wrapper.empty()) {
    std::ofstream(dir_ / "screenrc") << "startup_message off\nzombie kr\n";
    std::vector<std::string> args = {"-c", (dir_ / "screenrc").string(), "-S", name_, "-d", "-m"};
    if (wrapped_) {
      args.push_back(wrapper);
    }
    args.emplace_back(CHASE_BINARY);
    run(args);
  }
  ~ScreenSession() override { run({"-S", name_, "-X", "quit"}); }

  void type(const std::string& keys) override { run({"-S", name_, "-X", "stuff", keys}); }

  // Screen tells how the program ended; a multiplexer inside it (dvtm) tells nothing,
  // so there the game's window has to close.
  bool ended_cleanly() override {
    if (wrapped_) {
      return wait_for("K", false);
    }
    return wait_for(END_NOTICE) && !shows("exit status") && !shows("killed by signal");
  }

protected:
  Screen capture() override {
    const std::filesystem::path file = dir_ / "hardcopy";
    std::filesystem::remove(file);
    run({"-S", name_, "-X", "hardcopy", file.string()});
    for (int tries = 0; tries < 200 && !std::filesystem::exists(file); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return read_rows(file);
  }

private:
  void run(const std::vector<std::string>& args) {
    run_program(screen_, args, {"SCREENDIR=" + dir_.string(), "LC_ALL=C"});
  }

  std::string screen_;
  std::filesystem::path dir_;
  std::string name_;
  bool wrapped_;
};
