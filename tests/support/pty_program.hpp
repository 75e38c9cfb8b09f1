// PtyProgram: a program on a pseudo-terminal of its own with no terminal
// emulator behind it, quick enough to start hundreds of times in a test. It
// is driven as a user's terminal would drive it (bytes typed, a resize, a
// signal) and everything it writes to the terminal is read and kept.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.hpp"

namespace varnidex::support {

class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  // Runs argv (argv[0] looked up on PATH) on a terminal of columns x rows,
  // in this process's environment with the changes made.
  PtyProgram(const std::vector<std::string>& argv, int columns, int rows,
             const EnvironmentChanges& environment);
  // Runs body in a forked child on the terminal instead; what it returns is
  // the child's exit status.
  PtyProgram(const std::function<int()>& body, int columns, int rows,
             const EnvironmentChanges& environment);
  // Kills and reaps a child that is still there.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Typed at the terminal; false where not all of it could be written.
  bool type(std::string_view bytes) const;
  // Changes the terminal's size; the program gets SIGWINCH.
  void resize(int columns, int rows) const;
  void kill(int signal) const;

  // Reads what there is, waiting at most timeout for the first byte. Returns what came.
  std::string read(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
  // Reads until the program has been silent for quiet after its first byte,
  // or limit passed without any. Returns what came.
  std::string readUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // Reads what the program writes until text has come; false on time-out.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds deadline);
  // Reads on until the program has ended; false on time-out.
  bool waitForEnd(std::chrono::milliseconds deadline);

  // Everything read from the terminal so far.
  const std::string& output() const { return output_; }
  int exitStatus() const { return exitStatus_; }  // -1 while running or after a signal
  int signal() const { return signal_; }
  // The resources the program used, once it has ended.
  const rusage& usage() const { return usage_; }

  pid_t pid() const { return pid_; }
  // The terminal's master side, for a poll beside other descriptors.
  int fd() const { return master_; }
  Clock::time_point started() const { return started_; }
  Clock::time_point lastByte() const { return lastByte_; }

 private:
  // Opens the terminal and forks a child on it that calls inChild.
  void start(int columns, int rows, const std::function<void()>& inChild);

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitStatus_ = -1;
  int signal_ = 0;
  rusage usage_{};
  std::string output_;
  Clock::time_point started_;
  Clock::time_point lastByte_;
};

}  // namespace varnidex::support
