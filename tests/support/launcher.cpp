// varnidex_test_launcher REPORT LINE PROGRAM [ARG...]: stands in for the user's
// shell in a test's terminal. Writes LINE, runs PROGRAM in the foreground, and
// writes to REPORT "pid N" when it starts and "exit N" or "signal N" when it
// ends; then stays, so that the terminal can be read as the shell got it back.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s REPORT LINE PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  std::printf("%s\n", argv[2]);
  std::fflush(stdout);
  // Like a shell waiting for its foreground job: the keyboard's signals are for the job.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    const rlimit noCore{0, 0};  // a quit leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) return 2;
  std::fprintf(report, "pid %d\n", static_cast<int>(child));
  std::fflush(report);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(report, "signal %d\n", WTERMSIG(status));
  } else {
    std::fprintf(report, "exit %d\n", WEXITSTATUS(status));
  }
  std::fclose(report);
  for (;;) pause();
}
