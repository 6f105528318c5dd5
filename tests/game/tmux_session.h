// A detached tmux server of the tests' own (its own socket and configuration, so a
// user's tmux is never touched) running the program in one pane, its screen read as
// text with `tmux capture-pane`.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/terminal_session.h"

class TmuxSession : public TerminalSession {
public:
  // No status line, so the pane has the whole window. A shell runs the program and
  // then writes how it ended, as screen does, and keeps the pane open: tmux's own
  // report of a dead pane's exit status does not always come.
  TmuxSession(const std::string& tmux, const std::filesystem::path& dir) : tmux_(tmux), dir_(dir) {
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\n";
    run({"-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-x", std::to_string(WIDTH),
         "-y", std::to_string(HEIGHT), "/bin/sh", "-c",
         "'" CHASE_BINARY "'; printf '" + std::string(END_NOTICE) +
             "exited with status %d' $?; exec sleep 86400"});
  }
  ~TmuxSession() override { run({"kill-server"}); }

  void type(const std::string& keys) override { run({"send-keys", "-l", keys}); }

  bool ended_cleanly() override {
    return wait_for(END_NOTICE) && shows(std::string(END_NOTICE) + "exited with status 0");
  }

protected:
  Screen capture() override {
    const std::filesystem::path file = dir_ / "capture";
    run({"capture-pane", "-p"}, file);
    return read_rows(file);
  }

private:
  void run(const std::vector<std::string>& args, const std::filesystem::path& output = {}) {
    std::vector<std::string> all = {"-S", (dir_ / "tmux.sock").string()};
    all.insert(all.end(), args.begin(), args.end());
    run_program(tmux_, all, {}, output);
  }

  std::string tmux_;
  std::filesystem::path dir_;
};
