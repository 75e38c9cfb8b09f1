// SignalRelay: the signals a terminal session cares about, caught only to be
// noted and handled later by the key reader in normal context.
#pragma once

#include <csignal>
#include <vector>

namespace varnidex {

class SignalRelay {
 public:
  // Every signal that ends a program by default, other than those of the
  // program's own faults (SIGSEGV, SIGABRT and the like, whose handling cannot
  // wait), then the ones that stop, continue and resize it. Those that end it
  // come first, so that a resize arriving with them is not drawn.
  static constexpr int kSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1,
                                     SIGUSR2,   SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
                                     SIGXCPU,   SIGXFSZ, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
                                     SIGSTKFLT,
#endif
                                     SIGTSTP,   SIGCONT, SIGWINCH};
  // Caught too, after kSignals: the real-time signals SIGRTMIN..SIGRTMAX,
  // whose numbers the C library decides at run time.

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
  int wakeDescriptor() const {
    return readEnd_;
  }
  // The signals that arrived since the last call, each once, in the order above.
  std::vector<int> takeArrived();

 private:
  struct Saved {
    int signal;
    struct sigaction previous;
  };
  std::vector<Saved> saved_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

}  // namespace varnidex
