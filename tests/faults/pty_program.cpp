/*
 * Runs a program in a pseudo-terminal of its own, so that a test can type to it, collect what it
 * draws and kill it at a chosen moment. The constructor forks the child onto the slave side, and
 * the parent keeps the master. Nothing reads in the background: waitForOutput and waitForEnd pump
 * readSome, which appends to output_. Once waitForEnd has reaped the child, ended_ keeps the
 * destructor from signalling a pid that may be reused.
 */
#include "tests/faults/pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace varnidex::e2e {

PtyProgram::PtyProgram(const std::vector<std::string>& argv, int columns, int rows,
                       const std::string& term) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slaveName = ptsname(master_);
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  ioctl(master_, TIOCSWINSZ, &size);
  // readSome reads until a read fails; on a blocking master that loop would hang once the output
  // ran dry.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  // Everything the child needs is made before the fork.
  std::vector<std::string> environment = {"TERM=" + term};
  for (char** e = environ; *e != nullptr; ++e) {
    // The new TERM already leads the list. The four-letter match drops TMUX_PANE along with TMUX.
    if (std::strncmp(*e, "TERM=", 5) != 0 && std::strncmp(*e, "TMUX", 4) != 0) {
      environment.emplace_back(*e);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only a session leader can take a controlling terminal, so this comes before TIOCSCTTY.
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // A slave numbered 0 to 2 is itself a standard stream and must stay open.
    if (slave > 2) close(slave);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
}

PtyProgram::~PtyProgram() {
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

void PtyProgram::readSome(std::chrono::milliseconds timeout) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buffer[8192];
  for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
    output_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool PtyProgram::waitForOutput(std::string_view text, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The search covers all output since the start, so text drawn before the call matches at once,
  // even with a zero deadline.
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    readSome(std::chrono::milliseconds(10));
  }
  return true;
}

void PtyProgram::type(std::string_view bytes) const {
  [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
}

void PtyProgram::kill(int signal) const {
  ::kill(pid_, signal);
}

bool PtyProgram::waitForEnd(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!ended_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ended_ = true;
      // An exit with 3 sets exitStatus_ to 3 and leaves signal_ alone; a SIGKILL sets signal_ to 9
      // and leaves exitStatus_ alone.
      if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    // A program blocked on a full terminal would never end: keep reading.
    readSome(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace varnidex::e2e
