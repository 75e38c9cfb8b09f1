/*
 * Turns asynchronous signals into flags plus a byte in a pipe, so that a poll loop can wake and
 * act on them. install sets one handler and remembers the old dispositions, takeArrived empties
 * the pipe and collects the flags, and restore undoes install. The flags and the write descriptor
 * are shared by the whole process.
 */
#include "terminfo/signal_relay.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnidex {

namespace {

volatile std::sig_atomic_t arrived[NSIG];
int wakeWriteEnd = -1;

// Only notes the signal and wakes the reader: everything else waits for
// normal context, where the terminal and stdio may be used.
extern "C" void noteSignal(int signal) {
  // write may change errno under the code that was interrupted.
  const int savedErrno = errno;
  if (signal > 0 && signal < NSIG) arrived[signal] = 1;
  const char byte = 1;
  // A full pipe refuses the byte without blocking, and is readable already.
  [[maybe_unused]] const ssize_t written = ::write(wakeWriteEnd, &byte, 1);
  errno = savedErrno;
}

bool keepsIgnored(int signal) {
  return signal != SIGWINCH && signal != SIGCONT;
}

// kSignals, then the real-time signals.
template <typename Action>
void forEachSignal(Action action) {
  for (const int signal : SignalRelay::kSignals) action(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < NSIG; ++signal) action(signal);
}

}  // namespace

SignalRelay::SignalRelay() {
  int ends[2];
  if (::pipe(ends) != 0) return;
  for (const int fd : ends) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
}

SignalRelay::~SignalRelay() {
  // Handlers go first, so that none writes to a closed descriptor.
  restore();
  if (wakeWriteEnd == writeEnd_) wakeWriteEnd = -1;
  for (const int fd : {readEnd_, writeEnd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void SignalRelay::install() {
  // A second install would save noteSignal itself as the previous disposition.
  if (!saved_.empty()) return;
  wakeWriteEnd = writeEnd_;
  struct sigaction catcher {};
  catcher.sa_handler = noteSignal;
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = SA_RESTART;
  forEachSignal([&](int signal) {
    Saved entry{signal, {}};
    if (::sigaction(signal, nullptr, &entry.previous) != 0) return;
    if (entry.previous.sa_handler == SIG_IGN && keepsIgnored(signal)) return;
    if (::sigaction(signal, &catcher, nullptr) == 0) saved_.push_back(entry);
  });
}

void SignalRelay::restore() {
  for (const Saved& entry : saved_) ::sigaction(entry.signal, &entry.previous, nullptr);
  saved_.clear();
}

std::vector<int> SignalRelay::takeArrived() {
  char drain[64];
  // Emptied before the flags are read: a signal landing in between leaves a byte, so the next poll
  // still wakes.
  while (readEnd_ >= 0 && ::read(readEnd_, drain, sizeof drain) > 0) {
  }
  std::vector<int> signals;
  forEachSignal([&](int signal) {
    if (arrived[signal] != 0) {
      arrived[signal] = 0;
      signals.push_back(signal);
    }
  });
  return signals;
}

}  // namespace varnidex
