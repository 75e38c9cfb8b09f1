/*
 * Forks a child onto the slave side of a new pseudo-terminal and drives it through the
 * non-blocking master side. Both constructors go through start and differ only in what the child
 * then runs. Bytes leave the master in read alone, which also adds them to output_;
 * readUntilQuiet, waitForOutput and waitForEnd are loops around it. waitForEnd collects the exit
 * status and sets ended_, which tells the destructor whether there is still a child to kill and
 * reap.
 */
#include "tests/support/pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace varnidex::support {

namespace {

// The order turns round here: winsize has rows first, so 80 columns by 24 rows becomes {24, 80, 0,
// 0}.
winsize sizeOf(int columns, int rows) {
  return winsize{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
}

}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& argv, int columns, int rows,
                       const EnvironmentChanges& environment) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> words = argv;
  std::vector<std::string> env = childEnvironment(environment);
  const std::vector<char*> args = execArray(words);
  const std::vector<char*> envp = execArray(env);
  start(columns, rows, [&] {
    // Returns only on failure; the child then ends with 127, as a shell reports a command it can't
    // find.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  });
}

PtyProgram::PtyProgram(const std::function<int()>& body, int columns, int rows,
                       const EnvironmentChanges& environment) {
  start(columns, rows, [&] {
    changeEnvironment(environment);
    int status = 125;  // what an exception out of body ends as
    try {
      status = body();
    } catch (...) {
    }
    // _exit rather than exit, since the child is a copy of this process and must not run its exit
    // handlers or flush its copied stdio buffers a second time.
    _exit(status);
  });
}

void PtyProgram::start(int columns, int rows, const std::function<void()>& inChild) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slaveName = ptsname(master_);
  const winsize size = sizeOf(columns, rows);
  // Set before the fork, so that the child finds the right size from its first look.
  ioctl(master_, TIOCSWINSZ, &size);
  // Without O_NONBLOCK the loop in read would hang once the terminal is drained, and type could
  // block on a full one.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) {
    close(master_);
    master_ = -1;
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // Must come before TIOCSCTTY: only a session leader without a controlling terminal can take
    // one.
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // A slave that landed on 0, 1 or 2 is itself a standard stream and has to stay open.
    if (slave > 2) close(slave);
    inChild();
    _exit(127);
  }
}

PtyProgram::~PtyProgram() {
  // Once reaped, the pid may belong to another process, so an ended child gets no signal.
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

bool PtyProgram::type(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // The terminal takes no more input for now: wait up to a second for room, then give up with
    // part of the bytes possibly written.
    if (written < 0 && errno == EAGAIN) {
      pollfd ready{master_, POLLOUT, 0};
      if (poll(&ready, 1, 1000) > 0) continue;
    }
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void PtyProgram::resize(int columns, int rows) const {
  const winsize size = sizeOf(columns, rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProgram::kill(int signal) const {
  ::kill(pid_, signal);
}

std::string PtyProgram::read(std::chrono::milliseconds timeout) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return {};
  std::string got;
  char buffer[65536];
  // Drains until read fails, normally with EAGAIN. A closed terminal also wakes the poll but
  // yields no bytes, so callers get the same empty string as on a time-out.
  for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  if (!got.empty()) {
    lastByte_ = Clock::now();
    output_ += got;
  }
  return got;
}

std::string PtyProgram::readUntilQuiet(std::chrono::milliseconds quiet,
                                       std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // limit covers only the wait for the first byte; after that each piece allows another quiet.
    // With quiet 50 ms and limit 1000 ms, output that starts at 900 ms is still followed until a
    // gap of about 50 ms.
    const auto wait = got.empty() ? deadline - Clock::now() : Clock::duration(quiet);
    if (wait <= Clock::duration::zero()) break;
    // Rounded up: a wait of less than a millisecond is still a wait.
    const std::string more = read(std::chrono::duration_cast<std::chrono::milliseconds>(wait) +
                                  std::chrono::milliseconds(1));
    // Nothing in time, or the program has closed the terminal.
    if (more.empty()) break;
    got += more;
  }
  return got;
}

bool PtyProgram::waitForOutput(std::string_view text, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  // The whole of output_ is searched, so text that came before the call counts, as does text split
  // over two reads.
  while (output_.find(text) == std::string::npos) {
    if (Clock::now() >= end) return false;
    read(std::chrono::milliseconds(10));
  }
  return true;
}

bool PtyProgram::waitForEnd(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!ended_) {
    int status = 0;
    // WNOHANG makes this return 0 while the child runs, which leaves time to read between checks.
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage_);
    if (done == pid_) {
      ended_ = true;
      if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
      break;
    }
    if (Clock::now() >= end) return false;
    // A program blocked on a full terminal would never end: keep reading.
    read(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace varnidex::support
