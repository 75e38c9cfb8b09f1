// SignalRelay: the signals a terminal session cares about, caught only to be
// noted and handled later by the key reader in normal context.
#pragma once

#include <csignal>
#include <vector>

namespace varnidex {

class SignalRelay {
 public:
  // Termination first, so that a resize arriving with them is not drawn.
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

  SignalRelay();
  ~SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;

  // Catches the signals, keeping those that end or stop the program ignored
  // where they were ignored before (a program started with nohup).
  void install();
  // Gives every signal back the disposition it had before install.
  void restore();
  // Readable once a signal has arrived since the last takeArrived.
  int wakeDescriptor() const { return readEnd_; }
  // The signals that arrived since the last call, each once, in kSignals order.
  std::vector<int> takeArrived();

 private:
  struct Saved {
    int signal;
    struct sigaction previous;
  };
  std::vector<Saved> saved_;
  int readEnd_ = -1;
};

}  // namespace varnidex
