/*
 * Forks a child with its output on pipes, reads them to their ends and only then reaps the child.
 * runProgram and runShell differ just in the argv, stdin and stderr routing they hand to run. The
 * environment helpers turn one list of changes either into a new environment for exec or into
 * calls on the current process.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace varnidex::support {

namespace {

// What every child of a test does without: the terminal multiplexer the test may run in.
const EnvironmentChanges kAlwaysRemoved = {"TMUX", "TMUX_PANE"};

// For a bare "NAME" find gives npos, and substr then returns the whole string.
std::string nameOf(const std::string& change) {
  return change.substr(0, change.find('='));
}

// Reads both pipes to their ends; either may fill up while the other is read.
// errFd is -1 where stderr goes to the first pipe.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  // poll skips a negative descriptor, so an absent or finished pipe needs no special case.
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = errFd < 0 ? 1 : 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Tests for any event, not just POLLIN: a closed pipe may report only POLLHUP, and the read
      // below must still see its end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

Finished run(const std::vector<std::string>& argv, const std::string& stdinPath, bool errorsToOut) {
  int outPipe[2];
  int errPipe[2] = {-1, -1};
  // Close-on-exec: tmux's server outlives its client and must not keep the pipes open.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || (!errorsToOut && pipe2(errPipe, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> words = argv;
  // The pointers lead into words, which must stay alive and unchanged until the exec.
  std::vector<char*> args = execArray(words);
  std::vector<std::string> environment = childEnvironment({});
  std::vector<char*> envp = execArray(environment);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open(stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) _exit(126);
    // The copies dup2 makes do not inherit close-on-exec, so 0, 1 and 2 survive the exec while the
    // pipe's own descriptors close.
    dup2(in, 0);
    dup2(outPipe[1], 1);
    dup2(errorsToOut ? outPipe[1] : errPipe[1], 2);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, drain would never see the end of the pipe.
  close(outPipe[1]);
  if (!errorsToOut) close(errPipe[1]);
  Finished finished;
  // Comes before waitpid, because a child blocked on a full pipe would never exit.
  drain(outPipe[0], errPipe[0], finished.out, finished.err);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  return finished;
}

}  // namespace

Finished runProgram(const std::vector<std::string>& argv, const std::string& stdinPath) {
  return run(argv, stdinPath, false);
}

Finished runShell(const std::string& command) {
  return run({"/bin/sh", "-c", command}, "/dev/null", true);
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> childEnvironment(const EnvironmentChanges& changes) {
  EnvironmentChanges all = kAlwaysRemoved;
  all.insert(all.end(), changes.begin(), changes.end());
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Compares names only, so "A=1" displaces an inherited "A=0", and a bare "A" just drops it.
    const bool changed = std::any_of(all.begin(), all.end(), [&](const std::string& change) {
      return nameOf(change) == nameOf(entry);
    });
    if (!changed) environment.push_back(entry);
  }
  for (const std::string& change : all) {
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

void changeEnvironment(const EnvironmentChanges& changes) {
  EnvironmentChanges all = kAlwaysRemoved;
  all.insert(all.end(), changes.begin(), changes.end());
  for (const std::string& change : all) {
    const std::size_t equals = change.find('=');
    if (equals == std::string::npos) {
      unsetenv(change.c_str());
    } else {
      // The final 1 overwrites an existing value, so the later of two changes to a name wins.
      setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
    }
  }
}

std::vector<char*> execArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace varnidex::support
