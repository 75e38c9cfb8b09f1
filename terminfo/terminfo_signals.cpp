// What the session does with the signals the relay caught: suspend, resume,
// resize, and the ones that end the program.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "terminfo/terminfo_session.hpp"

namespace varnidex {

// The terminal as it was, then the death the signal means: the parent (a
// shell) sees the program end by it. Nothing else in the program ends it.
void TerminfoTerminal::Session::dieBy(int signal) {
  end();
  std::fflush(stdout);
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);  // not reached: the signal's default ends the program
}

void TerminfoTerminal::Session::suspend() {
  const bool wasActive = active;
  end();
  struct sigaction stopping {};
  struct sigaction previous {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  sigaction(SIGTSTP, &stopping, &previous);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &previous, nullptr);
  if (wasActive) begin();
}

void TerminfoTerminal::Session::handleSignals() {
  for (const int signal : signals.takeArrived()) {
    switch (signal) {
      case SIGTSTP:
        suspend();
        break;
      case SIGCONT:
        // Stopped by someone else: the shell may have changed the modes.
        if (active) {
          enterProgramModes();
          renderer.output() += capabilities.keypadOn;
          repaint();
        }
        break;
      case SIGWINCH:
        if (active) repaint();
        break;
      default:
        dieBy(signal);
    }
  }
}

}  // namespace varnidex
