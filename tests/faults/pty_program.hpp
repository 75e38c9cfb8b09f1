// PtyProgram: a program on a pseudo-terminal of its own with no terminal
// emulator behind it, quick enough to start hundreds of times in a test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace varnidex::e2e {

class PtyProgram {
 public:
  // Runs argv (argv[0] a path) on a terminal of columns x rows whose TERM is term.
  PtyProgram(const std::vector<std::string>& argv, int columns, int rows, const std::string& term);
  // Kills and reaps a child that is still there.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Reads what the program writes until text has come; false on time-out.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds deadline);
  // Drops what was read so far: the next wait looks at new output only.
  void forgetOutput() { output_.clear(); }
  // Typed at the terminal.
  void type(std::string_view bytes) const;
  void kill(int signal) const;
  // Reads on until the program has ended; false on time-out.
  bool waitForEnd(std::chrono::milliseconds deadline);

  int exitStatus() const { return exitStatus_; }  // -1 while running or after a signal
  int signal() const { return signal_; }

 private:
  // Reads what there is, waiting at most timeout for the first byte.
  void readSome(std::chrono::milliseconds timeout);

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitStatus_ = -1;
  int signal_ = 0;
  std::string output_;
};

}  // namespace varnidex::e2e
