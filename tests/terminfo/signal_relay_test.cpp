// Which signals the relay catches, and what it gives back.
#include "terminfo/signal_relay.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <csignal>

namespace varnidex {
namespace {

void (*dispositionOf(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

// A program started with nohup, or in the background by a shell without job
// control, has signals ignored: they stay ignored, except those the session
// needs to keep the screen right (a continue, a resize).
TEST(SignalRelay, SignalsIgnoredAtStartStayIgnoredExceptContinueAndResize) {
  for (const int signal : SignalRelay::kSignals) {
    SCOPED_TRACE(sigabbrev_np(signal));
    const bool keptIgnored = signal != SIGCONT && signal != SIGWINCH;
    std::signal(signal, SIG_IGN);
    {
      SignalRelay relay;
      relay.install();
      EXPECT_EQ(dispositionOf(signal) == SIG_IGN, keptIgnored);
      relay.restore();
      EXPECT_EQ(dispositionOf(signal), SIG_IGN);
    }
    std::signal(signal, SIG_DFL);
    {
      SignalRelay relay;
      relay.install();
      EXPECT_NE(dispositionOf(signal), SIG_DFL);
      EXPECT_NE(dispositionOf(signal), SIG_IGN);
    }
    EXPECT_EQ(dispositionOf(signal), SIG_DFL);
  }
}

}  // namespace
}  // namespace varnidex
