// A program run in a pseudo-terminal as a user runs it: keys written to the terminal,
// its output fed to an independent terminal emulator (libvterm), resizes made as a
// terminal window makes them.
//
// The terminal's session is led by a small shell (a forked copy of the test): it
// starts the program and reports on a pipe how the program stopped or ended, its CPU
// time and peak memory, and whether the terminal's settings (termios, file status
// flags) were as before it started. Every wait polls the terminal and the report pipe
// in short slices and checks its condition again as soon as something arrives.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>
#include <vterm.h>

// What the shell reports when the program stops or ends.
struct PtyReport {
  std::string how; // "exited", "signaled", "stopped"
  int value = -1;  // exit code or signal number
  bool same_modes = false;
  long cpu_ms = -1;   // the program's CPU time, once it has ended
  long peak_kib = -1; // its peak resident memory, once it has ended
  // The shell's own peak when it started the program: the program's process began as
  // a copy of the shell (itself a copy of the test), and the kernel counts those
  // pages in peak_kib until the program starts.
  long inherited_kib = -1;
};

// A new empty file, or folder, under $TMPDIR (else /tmp) whose name starts with the
// prefix: its path, empty when it could not be made.
std::string make_temporary_file(const std::string& prefix);
std::string make_temporary_folder(const std::string& prefix);

class PtySession {
public:
  struct Options {
    // The size and standard input as one brace list ({}, {80, 25, path}); the rest by
    // name.
    Options(int columns = 80, int rows = 25, std::string input = {})
        : width(columns), height(rows), stdin_path(std::move(input)) {}

    int width;
    int height;
    // When set, standard input is this file instead of the terminal.
    std::string stdin_path;
    // When set, standard output goes to this file instead of the terminal.
    std::string stdout_path;
    // The program in a process group of its own in the terminal's foreground, as a
    // job-control shell starts it: Ctrl+Z stops it until resume(). Otherwise it
    // stays in the shell's group, which the kernel treats as orphaned: a stop from
    // the terminal is discarded.
    bool job_control = false;
    bool answer_queries = true;          // false: the terminal's answers are held back (withheld())
    std::string term = "xterm-256color"; // the program's $TERM; empty: unset
    // Standard input or output closed before the program starts (<&-, >&-).
    bool close_stdin = false;
    bool close_stdout = false;
    // Standard output is a pipe nobody reads any more, as in `chase | head -c 0`.
    bool stdout_to_closed_pipe = false;
    // Signals ignored by whoever started the program (nohup, a shell's background job).
    std::vector<int> ignored_signals = {};
  };
  // Runs in the program's process; it may write lines to report_fd (lines()).
  using Program = std::function<void(int report_fd)>;

  // The chase program: CHASE_PROGRAM from the environment (another build, such as the
  // release one), else the one built with the tests.
  explicit PtySession(const Options& options);
  PtySession(const Program& program, const Options& options);
  // Ends the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Queues bytes to type; they go out as the terminal takes them.
  void type(const std::string& bytes);
  std::size_t pending_input() const { return input_.size() - written_; }
  // Text shown on the terminal before the program started.
  void show(const std::string& bytes);
  // Resizes the terminal; the kernel tells the program with SIGWINCH.
  void resize(int width, int height);
  // Resizes the terminal but not the emulator's screen, for sizes no screen here
  // could hold; what the program draws meanwhile is not looked at.
  void resize_terminal_only(int width, int height);
  // Stops or restarts the terminal's output, as flow control or a stalled connection
  // does: the program's writes wait until it restarts.
  void stop_output(bool stopped);
  // Sends the program a signal, as another process or the terminal does.
  void signal(int signo);
  // Kills a program that is still running and waits for its end.
  void kill_program();
  // Closes the terminal, as closing its window does.
  void hang_up();
  // Lets a stopped program continue, as the shell's fg does.
  void resume();
  // Wipes the screen, as the shell's own output does while the program is stopped.
  void wipe_screen();

  // Takes in output and reports until done() holds (true) or ms have passed (false).
  bool wait_until(const std::function<bool()>& done, int ms = 5000);
  // Writes what can be written and reads what the program printed, for ms.
  void pump(int ms);
  // Until the screen shows the text anywhere.
  bool wait_for_text(const std::string& text, int ms = 5000);
  // Until the program's output since byte `from` holds bytes (true) or ms have passed
  // (false).
  bool wait_for_output(const std::string& bytes, std::size_t from, int ms);
  // Until the program has written this line to its report pipe.
  bool wait_for_line(const std::string& line, int ms = 5000);
  // Until every queued key is written and the program has printed nothing for
  // quiet_ms (it has finished its update and waits), at most ms.
  void wait_quiet(int quiet_ms, int ms);
  // The shell's next report: how the program stopped or ended (how is empty when
  // none came in time). After an end, everything the program wrote is taken in.
  PtyReport wait_for_report(int ms = 5000);
  // Until the program has ended (true) or ms have passed (false).
  bool wait_exit(int ms);

  bool ended() const { return ended_; }
  bool exited_normally() const; // exit status 0
  bool killed_by(int signo) const;
  std::string status_text() const;
  // The program's peak resident memory, once it has ended. The kernel's figure also
  // counts the pages the program's process shared with the test before it started
  // the program, so it bounds the program's own peak from above; a figure above
  // inherited_rss_kib() is the program's own.
  long peak_rss_kib() const { return final_.peak_kib; }
  long inherited_rss_kib() const { return final_.inherited_kib; }
  // The terminal's settings at the program's end equal those it had before it
  // started.
  bool settings_restored() const { return ended_ && final_.same_modes; }
  // The terminal is in raw mode now (no line editing), as the program sets it.
  bool terminal_raw() const;
  // The terminal's modes were left as the program found them (auto-wrap on, default
  // colours, cursor shown): the last mode sequence is the leaving one.
  bool modes_left() const;

  bool screen_contains(const std::string& text) const;
  // A screen row (from 0), the whole width, characters outside ASCII as '?'.
  std::string row(int y) const;
  // The same without its trailing blanks.
  std::string trimmed_row(int y) const;
  // The terminal's cursor (row, column), from 0.
  std::pair<int, int> cursor() const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Every byte the program sent to the terminal.
  const std::string& output() const { return output_; }
  std::size_t output_size() const { return output_.size(); }
  // Lines the program wrote to its report pipe.
  const std::vector<std::string>& lines() const { return lines_; }
  // The answers the terminal held back.
  const std::string& withheld() const { return withheld_; }
  // The program's process, once the shell has reported its start (else -1).
  pid_t program_pid() const { return program_; }

private:
  using Clock = std::chrono::steady_clock;

  void step(int timeout_ms);
  void read_output();
  void write_input();
  void read_reports();
  void take_report_line(const std::string& line);
  static void answer(const char* bytes, std::size_t count, void* self);

  Options options_;
  pid_t shell_ = -1;
  pid_t program_ = -1;
  int master_ = -1;
  int report_fd_ = -1;   // read end of the report pipe; -1 once the shell has closed it
  int command_fd_ = -1;  // write end of the shell's command pipe (resume)
  bool drained_ = false; // no process has the terminal open any more
  int width_;
  int height_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string input_;
  std::size_t written_ = 0;
  std::string output_;
  std::string withheld_;
  std::string pending_; // report bytes short of a line end
  std::vector<std::string> lines_;
  std::vector<PtyReport> reports_;
  std::size_t reports_taken_ = 0;
  PtyReport final_;
  bool ended_ = false;
  Clock::time_point last_output_;
};
