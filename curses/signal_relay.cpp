/*
 * Turns each caught signal into a flag and a byte in a pipe, which a reader can wait on. install
 * saves the old dispositions for restore, and takeArrived collects the flags. Flags and write end
 * are file-wide because a handler is given no object.
 */
#include "curses/signal_relay.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnidex {

namespace {

volatile std::sig_atomic_t arrived[NSIG];
int wakeWriteEnd = -1;

// Only notes the signal and wakes the reader: everything else waits for
// normal context, where curses and stdio may be used.
extern "C" void noteSignal(int signal) {
  // write can change errno under the code the signal interrupted.
  const int savedErrno = errno;
  if (signal > 0 && signal < NSIG) arrived[signal] = 1;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeWriteEnd, &byte, 1);
  errno = savedErrno;
}

bool keepsIgnored(int signal) {
  return signal != SIGWINCH && signal != SIGCONT;
}

}  // namespace

SignalRelay::SignalRelay() {
  int ends[2];
  if (::pipe(ends) != 0) return;
  // Non-blocking, so a full pipe cannot stall the handler and takeArrived's drain ends once the
  // pipe is empty.
  for (const int fd : ends) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  readEnd_ = ends[0];
  wakeWriteEnd = ends[1];
}

SignalRelay::~SignalRelay() {
  restore();
  if (readEnd_ >= 0) ::close(readEnd_);
}

void SignalRelay::install() {
  // A second pass would save noteSignal as the previous disposition.
  if (!saved_.empty()) return;
  struct sigaction catcher {};
  catcher.sa_handler = noteSignal;
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = SA_RESTART;
  for (const int signal : kSignals) {
    Saved entry{signal, {}};
    if (::sigaction(signal, nullptr, &entry.previous) != 0) continue;
    if (entry.previous.sa_handler == SIG_IGN && keepsIgnored(signal)) continue;
    if (::sigaction(signal, &catcher, nullptr) == 0) saved_.push_back(entry);
  }
}

void SignalRelay::restore() {
  for (const Saved& entry : saved_) ::sigaction(entry.signal, &entry.previous, nullptr);
  saved_.clear();
}

std::vector<int> SignalRelay::takeArrived() {
  char drain[64];
  // Drained before the flags are read: a signal landing in between leaves its byte, so the next
  // wait still wakes.
  while (readEnd_ >= 0 && ::read(readEnd_, drain, sizeof drain) > 0) {
  }
  std::vector<int> signals;
  for (const int signal : kSignals) {
    if (arrived[signal] != 0) {
      arrived[signal] = 0;
      signals.push_back(signal);
    }
  }
  return signals;
}

}  // namespace varnidex
